/*
 * Sets a computed model beside its measured data as table columns and reduces their misfit to one
 * number. The columns read the result lazily, and resultTable evaluates them into arrays of its
 * own. Residuals use the first curve only, so further curves are listed but not compared.
 */
#include "cli/model/reflect_result.h"

namespace tessan::cli {

namespace {

// Guards the uses of residual, which reads the data and divides by dR without checking either.
bool hasUncertainties(const ReflectResult& result) {
    return result.data != nullptr && !result.data->dr.empty();
}

// (R - model) / dR of one point.
double residual(const ReflectResult& result, size_t i) {
    return (result.data->r[i] - result.curves[0].values[i]) / result.data->dr[i];
}

}  // namespace

std::vector<TableColumn> resultColumns(const ReflectResult& result) {
    std::vector<TableColumn> columns = {borrowedColumn("Q", result.q)};
    for (const NamedColumn& curve : result.curves)
        columns.push_back(borrowedColumn(curve.name, curve.values));
    // Without data the table ends after the model curves.
    if (result.data == nullptr) return columns;
    columns.push_back(borrowedColumn("R", result.data->r));
    if (hasUncertainties(result)) {
        columns.push_back(borrowedColumn("dR", result.data->dr));
        columns.push_back({"residual", [&result](size_t i) { return residual(result, i); }});
    }
    return columns;
}

std::vector<NamedColumn> resultTable(const ReflectResult& result) {
    std::vector<NamedColumn> table;
    for (const TableColumn& column : resultColumns(result)) {
        NamedColumn values{column.name, std::vector<double>(result.q.size())};
        for (size_t i = 0; i < values.values.size(); ++i) values.values[i] = column.value(i);
        table.push_back(std::move(values));
    }
    return table;
}

std::optional<double> chiSquaredPerPoint(const ReflectResult& result) {
    if (!hasUncertainties(result)) return std::nullopt;
    double sum = 0.0;
    const size_t points = result.data->r.size();
    for (size_t i = 0; i < points; ++i) sum += residual(result, i) * residual(result, i);
    // Residuals of 1 and -2 give (1 + 4) / 2 = 2.5; the divisor is the number of points, not
    // reduced by fitted parameters.
    return sum / static_cast<double>(points);
}

}  // namespace tessan::cli
