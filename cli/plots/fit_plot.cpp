/*
 * Builds the figure of a fit on a grid of four rows and three columns: the data and fitted curve
 * fill the upper left, the residuals the row beneath, and the depth profile the right column. Each
 * panel is filled before the next is added, so no reference from add is used after a later add.
 */
#include "cli/plots/fit_plot.h"

namespace tessan::cli {

Figure fitFigure(const FitPlotInput& input) {
    Figure figure;
    figure.title = input.title;
    figure.rows = 4;
    figure.columns = 3;
    figure.width = 1000;
    figure.height = 600;

    Panel& data = figure.add({0, 0, 3, 2});
    data.y.scale = Scale::Log10;
    data.y.label = "R";
    // Without errors drawPoints draws no bars.
    PointSeries points{"data", input.q, input.r, input.weighted ? input.dr : std::vector<double>{}};
    data.series.push_back(points);
    data.series.push_back(LineSeries{"fit", input.q, input.model});

    Panel& residual = figure.add({3, 0, 1, 2});
    residual.shareXWithAbove = true;
    residual.x.label = "Q (\u00c5\u207b\u00b9)";
    residual.y.label = input.weighted ? "(R \u2212 fit)/dR" : "R \u2212 fit";
    residual.legend = LegendPlace::None;
    // r and model, and dr when weighted, need a value for each q. R = 1.2, fit = 1.0 and dR = 0.1
    // give 2.
    std::vector<double> normalised(input.q.size());
    for (size_t i = 0; i < input.q.size(); ++i) {
        normalised[i] = (input.r[i] - input.model[i]) / (input.weighted ? input.dr[i] : 1.0);
    }
    residual.series.push_back(PointSeries{"residual", input.q, normalised, {}});

    Panel& profile = figure.add({0, 2, 4, 1});
    profile.title = "SLD profile";
    profile.x.label = "depth z (\u00c5)";
    profile.y.label = "SLD (10\u207b\u2076 \u00c5\u207b\u00b2)";
    profile.legend = LegendPlace::None;
    profile.series.push_back(LineSeries{"SLD", input.profile.z, input.profile.sld});
    return figure;
}

}  // namespace tessan::cli
