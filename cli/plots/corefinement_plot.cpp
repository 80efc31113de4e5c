/*
 * Lays out a co-refinement on a grid of four rows: one column per curve, with the data and fit
 * over their residuals, then a last column for the depth profiles and, when given, the spin
 * asymmetry. Each panel is filled completely before the next `add`, so no panel reference is used
 * after a later one is added.
 */
#include "cli/plots/corefinement_plot.h"

namespace tessan::cli {

namespace {
const char* const kQLabel = "Q (\u00c5\u207b\u00b9)";
}

Figure coRefinementFigure(const CoRefinementPlotInput& input) {
    Figure figure;
    figure.title = input.title;
    // The extra column holds the profiles: three curves give four columns and a width of 1320, no
    // curves a single column.
    const int columns = static_cast<int>(input.curves.size()) + 1;
    figure.rows = 4;
    figure.columns = columns;
    figure.width = 330.0 * columns;
    figure.height = 600;

    for (size_t c = 0; c < input.curves.size(); ++c) {
        const CurvePanel& curve = input.curves[c];
        const int column = static_cast<int>(c);
        Panel& data = figure.add({0, column, 3, 1});
        data.title = curve.label;
        data.y.scale = Scale::Log10;
        data.y.label = c == 0 ? "R" : "";
        data.series.push_back(PointSeries{"data", curve.q, curve.r, curve.weighted ? curve.dr : std::vector<double>{}});
        data.series.push_back(LineSeries{"fit", curve.q, curve.model});

        Panel& residual = figure.add({3, column, 1, 1});
        residual.shareXWithAbove = true;
        residual.x.label = curve.xLabel.empty() ? kQLabel : curve.xLabel;
        residual.y.label = c == 0 ? (curve.weighted ? "(R \u2212 fit)/dR" : "R \u2212 fit") : "";
        residual.legend = LegendPlace::None;
        // `r`, `model` and, when weighted, `dr` are indexed without a check, so each needs at
        // least as many values as `q`. With r = 0.5, model = 0.4 and dr = 0.05 the residual is 2;
        // unweighted it is 0.1.
        std::vector<double> normalised(curve.q.size());
        for (size_t i = 0; i < curve.q.size(); ++i)
            normalised[i] = (curve.r[i] - curve.model[i]) / (curve.weighted ? curve.dr[i] : 1.0);
        residual.series.push_back(PointSeries{"residual", curve.q, normalised, {}});
    }

    const int last = columns - 1;
    // The profile spans all four rows, or rows 0 and 1 when the asymmetry takes rows 2 and 3.
    Panel& profile = figure.add({0, last, input.asymmetry ? 2 : 4, 1});
    profile.title = "SLD profile";
    // One legend entry per profile: its line, over the band it has after sampling.
    bool banded = false;
    for (const ProfileCurve& curve : input.profiles) banded = banded || !curve.lower95.empty();
    if (banded) profile.title = "SLD profile: median, 95 % band";
    profile.x.label = "depth z (\u00c5)";
    profile.y.label = "SLD (10\u207b\u2076 \u00c5\u207b\u00b2)";
    profile.legend = input.profiles.size() > 1 ? LegendPlace::Automatic : LegendPlace::None;
    for (size_t p = 0; p < input.profiles.size(); ++p) {
        const ProfileCurve& curve = input.profiles[p];
        // Band and line share the profile's index as colour, which keeps them recognisable as a
        // pair.
        const ColourIndex colour = static_cast<ColourIndex>(p);
        if (!curve.lower95.empty())
            profile.series.push_back(BandSeries{"", curve.z, curve.lower95, curve.upper95, colour});
        profile.series.push_back(LineSeries{curve.label, curve.z, curve.sld, colour});
    }
    if (input.asymmetry) {
        Panel& asymmetry = figure.add({2, last, 2, 1});
        asymmetry.title = "spin asymmetry";
        asymmetry.x.label = kQLabel;
        asymmetry.y.label = "(R\u2191 \u2212 R\u2193)/(R\u2191 + R\u2193)";
        asymmetry.series.push_back(PointSeries{"data", input.asymmetry->data.q, input.asymmetry->data.value,
                                               input.asymmetry->data.error});
        // The fit brings its own `q`, so it need not be sampled at the data points.
        asymmetry.series.push_back(LineSeries{"fit", input.asymmetry->model.q, input.asymmetry->model.value});
    }
    return figure;
}

}  // namespace tessan::cli
