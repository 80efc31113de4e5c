#include "cli/model/reflect_result.h"

#include <cstdio>

namespace tessan::cli {

namespace {

bool hasUncertainties(const ReflectResult& result) {
    return result.data != nullptr && !result.data->dr.empty();
}

std::vector<double> residuals(const ReflectResult& result) {
    const MeasuredData& data = *result.data;
    const std::vector<double>& model = result.curves[0].values;
    std::vector<double> normalised;
    for (size_t i = 0; i < data.r.size(); ++i)
        normalised.push_back((data.r[i] - model[i]) / data.dr[i]);
    return normalised;
}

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

std::vector<NamedColumn> resultTable(const ReflectResult& result) {
    std::vector<NamedColumn> columns = {{"Q", result.q}};
    columns.insert(columns.end(), result.curves.begin(), result.curves.end());
    if (result.data == nullptr) return columns;
    columns.push_back({"R", result.data->r});
    if (hasUncertainties(result)) {
        columns.push_back({"dR", result.data->dr});
        columns.push_back({"residual", residuals(result)});
    }
    return columns;
}

std::optional<double> chiSquaredPerPoint(const ReflectResult& result) {
    if (!hasUncertainties(result)) return std::nullopt;
    double sum = 0.0;
    std::vector<double> normalised = residuals(result);
    for (double residual : normalised) sum += residual * residual;
    return sum / static_cast<double>(normalised.size());
}

Plot resultPlot(const ReflectResult& result, bool rq4) {
    Plot plot;
    bool amplitude = result.function->result == ResultKind::AmplitudeReal;
    plot.logY = !amplitude;
    plot.title = plotTitle(result);
    plot.xLabel = "Q (\u00c5\u207b\u00b9)";
    if (amplitude) {
        plot.yLabel = rq4 ? "Re r \u00b7 Q\u2074 (\u00c5\u207b\u2074)" : "Re r";
    } else {
        plot.yLabel =
            rq4 ? "log\u2081\u2080 (R \u00b7 Q\u2074 / \u00c5\u207b\u2074)" : "log\u2081\u2080 R";
    }
    for (size_t c = 0; c < result.curves.size(); ++c) {
        const std::vector<double>& values = result.curves[c].values;
        plot.curves.push_back(
            {curveLabel(result, c), result.q, rq4 ? timesQ4(values, result.q) : values});
    }
    if (result.data != nullptr) {
        const MeasuredData& data = *result.data;
        PlotPoints points{"data", data.q, rq4 ? timesQ4(data.r, data.q) : data.r, {}};
        if (!data.dr.empty()) points.yError = rq4 ? timesQ4(data.dr, data.q) : data.dr;
        plot.points.push_back(points);
    }
    return plot;
}

}  // namespace tessan::cli
