// The figure of a fit of several measurements: one column per measured curve, its data
// with error bars and the fitted curve above its normalised residuals, and a last
// column with the SLD depth profiles of each measurement's film (nuclear and magnetic
// for polarised neutrons, each with the posterior's 95 % band after sampling) and, for a spin pair, the spin asymmetry
// (R_up - R_down)/(R_up + R_down) of data and fit.
#ifndef TESSAN_CLI_PLOTS_COREFINEMENT_PLOT_H
#define TESSAN_CLI_PLOTS_COREFINEMENT_PLOT_H

#include <optional>
#include <string>
#include <vector>

#include "cli/plots/figure.h"
#include "fit/results/spin_asymmetry.h"

namespace tessan::cli {

struct CurvePanel {
    std::string label;
    std::vector<double> q, r, dr, model;  // the points inside the window, measured Q
    bool weighted = true;                 // false: residuals R - fit
    std::string xLabel;                   // of q's values; empty: Q (Å⁻¹)
};

struct ProfileCurve {
    std::string label;
    std::vector<double> z, sld;
    std::vector<double> lower95, upper95;  // empty: no band
};

struct AsymmetryPanel {
    fit::SpinAsymmetry data;  // with its propagated error
    fit::SpinAsymmetry model;
};

struct CoRefinementPlotInput {
    std::string title;
    std::vector<CurvePanel> curves;
    std::vector<ProfileCurve> profiles;
    std::optional<AsymmetryPanel> asymmetry;
};

Figure coRefinementFigure(const CoRefinementPlotInput& input);

}  // namespace tessan::cli

#endif
