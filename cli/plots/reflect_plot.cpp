/*
 * Turns a reflectivity result into a figure with one panel: measured points first, if there are
 * any, then one line per curve. The result kind of the function decides the axis scale and the
 * curve labels. With rq4 the data, their errors and the curves all go through the same Q⁴ scaling,
 * so they stay comparable.
 */
#include "cli/plots/reflect_plot.h"

#include <cstdio>

namespace tessan::cli {

namespace {

// Needs q to be at least as long as values, since they are paired by index. At Q = 0.1 a value is
// multiplied by 0.0001.
std::vector<double> timesQ4(const std::vector<double>& values, const std::vector<double>& q) {
    std::vector<double> scaled = values;
    for (size_t i = 0; i < scaled.size(); ++i) scaled[i] *= q[i] * q[i] * q[i] * q[i];
    return scaled;
}

std::string curveLabel(const ReflectResult& result, size_t curve) {
    switch (result.function->result) {
        case ResultKind::Reflectivity:
            return "model";
        case ResultKind::SpinStates:
            return curve == 0 ? "spin up" : "spin down";
        case ResultKind::AmplitudeReal:
            break;
    }
    return "Re r";
}

// Without data the title ends after the model name; the chi-squared and smearing notes appear only
// in a comparison with data.
std::string plotTitle(const ReflectResult& result) {
    std::string title = std::string(result.function->name) + " \u2014 " + result.modelName;
    if (result.data == nullptr) return title;
    title += " vs " + result.dataName;
    std::optional<double> chi2 = chiSquaredPerPoint(result);
    if (chi2) {
        char text[48];
        std::snprintf(text, sizeof text, ", \u03c7\u00b2/N = %.4g", *chi2);
        title += text;
    }
    return title + (result.smeared ? ", smeared" : "");
}

}  // namespace

Figure resultFigure(const ReflectResult& result, bool rq4) {
    Figure figure;
    figure.title = plotTitle(result);
    Panel& panel = figure.add({});
    bool amplitude = result.function->result == ResultKind::AmplitudeReal;
    panel.x.label = "Q (\u00c5\u207b\u00b9)";
    panel.y.scale = amplitude ? Scale::Linear : Scale::Log10;
    if (amplitude) {
        panel.y.label = rq4 ? "Re r \u00b7 Q\u2074 (\u00c5\u207b\u2074)" : "Re r";
    } else {
        panel.y.label = rq4 ? "R \u00b7 Q\u2074 (\u00c5\u207b\u2074)" : "R";
    }
    if (result.data != nullptr) {
        const MeasuredData& data = *result.data;
        PointSeries points{"data", data.q, rq4 ? timesQ4(data.r, data.q) : data.r, {}};
        // An empty dr leaves yError empty, so the series carries no errors.
        if (!data.dr.empty()) points.yError = rq4 ? timesQ4(data.dr, data.q) : data.dr;
        panel.series.push_back(points);
    }
    for (size_t c = 0; c < result.curves.size(); ++c) {
        const std::vector<double>& values = result.curves[c].values;
        panel.series.push_back(
            LineSeries{curveLabel(result, c), result.q, rq4 ? timesQ4(values, result.q) : values});
    }
    return figure;
}

}  // namespace tessan::cli
