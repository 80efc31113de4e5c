// One model curve (or two, for the spin states) through a loaded plug-in.
#ifndef TESSAN_CLI_MODEL_MODEL_EVALUATION_H
#define TESSAN_CLI_MODEL_MODEL_EVALUATION_H

#include <vector>

#include "formats/named_column.h"
#include "cli/model/reflect_functions.h"
#include "standin/standin_host.h"

namespace tessan::cli {

// Evaluates `function` at every q. A smearing function given FWHM resolutions `dq`
// (one per q, 1/Angstrom) gets the Q wave twice as long as the output, resolutions
// in its second half; other functions ignore dq. A point function is called once per
// q. Returns 0 with the curves (R_model; R_up and R_down; or Re_r), or the first
// nonzero result code of the plug-in.
int evaluateModel(const standin::Plugin& plugin, const ReflectFunction& function,
                  const std::vector<double>& coefficients, const std::vector<double>& q,
                  const std::vector<double>& dq, std::vector<NamedColumn>* curves);

}  // namespace tessan::cli

#endif
