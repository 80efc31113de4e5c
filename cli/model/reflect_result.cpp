#include "cli/model/reflect_result.h"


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

}  // namespace tessan::cli
