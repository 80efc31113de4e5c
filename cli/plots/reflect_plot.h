// The figure of `tessan-host reflect`: the model curves against Q with the measured
// data as points with error bars.
#ifndef TESSAN_CLI_PLOTS_REFLECT_PLOT_H
#define TESSAN_CLI_PLOTS_REFLECT_PLOT_H

#include "cli/model/reflect_result.h"
#include "cli/plots/figure.h"

namespace tessan::cli {

// R (or R Q^4 with `rq4`) on a log axis; the amplitude of the Parratt function on a
// linear axis, since it can be negative. The title names the function, the model, the
// data and chi^2 per point.
Figure resultFigure(const ReflectResult& result, bool rq4);

}  // namespace tessan::cli

#endif
