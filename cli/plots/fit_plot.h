// The figure of `tessan-host fit`: the data with error bars and the fitted curve, the
// normalised residuals in a panel under them, and the fitted film's SLD depth profile
// beside them.
#ifndef TESSAN_CLI_PLOTS_FIT_PLOT_H
#define TESSAN_CLI_PLOTS_FIT_PLOT_H

#include <string>
#include <vector>

#include "sample/profile/sld_profile.h"
#include "cli/plots/figure.h"

namespace tessan::cli {

struct FitPlotInput {
    std::string title;
    std::vector<double> q;  // measured Q of the points inside the window
    std::vector<double> r, dr, model;
    bool weighted = true;  // false: residuals are R - model, not normalised
    SldProfile profile;
};

Figure fitFigure(const FitPlotInput& input);

}  // namespace tessan::cli

#endif
