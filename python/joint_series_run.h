// A series fitted as one problem for Python (fit::fitJointSeries), with the GIL
// released: the shared parameters once for all curves, the others per curve, as
// tessan-host fit --series --shared fits it. Each curve comes back as a single fit
// would (its summary over its own and the shared parameters, its chi^2 and fitted
// model), with the joint fit's own summary beside them.
#ifndef TESSAN_PYTHON_JOINT_SERIES_RUN_H
#define TESSAN_PYTHON_JOINT_SERIES_RUN_H

#include <string>
#include <vector>

#include "fit/problem/problem.h"
#include "fit/results/summary.h"
#include "python/fit_run.h"
#include "python/fit_settings.h"

namespace tessan::python {

struct JointSeriesRun {
    fit::Summary summary;  // the joint fit: why it stopped, chi^2 and points over all curves
    // Per curve, in the order given: its run, or (when `errors[c]` is not empty) why it
    // was left out of the joint fit (a start the model cannot evaluate).
    std::vector<FitRun> curves;
    std::vector<std::string> errors;
};

// Fits `problems` (the same varied parameters in the same order, the shared names
// checked by fit::checkSharedNames) with Levenberg-Marquardt's settings of `settings`:
// its evaluation limit counts per curve, its threads evaluate curves at once.
// KeyboardInterrupt when Ctrl-C stopped it, ValueError when no curve can be fitted,
// tessan.PluginError for a result code of the plug-in during the fit.
JointSeriesRun runJointSeries(const std::vector<fit::Problem>& problems,
                              const std::vector<std::string>& shared, const FitSettings& settings);

}  // namespace tessan::python

#endif
