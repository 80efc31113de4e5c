/*
 * Lays out one panel per table column and fills each from the table's rows. A first step orders
 * the columns with shared parameters last; each panel then sorts its values into a converged and a
 * stopped-early series. The layout fills down a column before starting the next, which the shared
 * x axis relies on.
 */
#include "cli/plots/series_plot.h"

#include <algorithm>
#include <cmath>

namespace tessan::cli {

Figure seriesFigure(const SeriesTable& table, const std::string& title) {
    Figure figure;
    figure.title = title;
    const int panels = static_cast<int>(table.names.size());
    figure.columns = panels > 4 ? 2 : 1;
    // Rounds up: 5 panels in 2 columns need (5 + 1) / 2 = 3 rows, giving a height of 60 + 170 * 3
    // = 570.
    figure.rows = std::max(1, (panels + figure.columns - 1) / figure.columns);
    figure.width = figure.columns == 1 ? 640 : 960;
    figure.height = std::max(320.0, 60.0 + 170.0 * figure.rows);
    // A single row without a series value switches the whole figure to curve numbers, so the two
    // kinds of x never mix.
    const bool byIndex = std::any_of(table.rows.begin(), table.rows.end(),
                                     [](const SeriesRow& row) { return std::isnan(row.seriesValue); });
    // A header key by its last part: "temperature", not the whole path to it.
    std::string xLabel = byIndex ? "curve" : table.valueName.substr(table.valueName.rfind('.') + 1);
    if (!byIndex && !table.valueUnit.empty()) xLabel += " (" + table.valueUnit + ")";
    // Each curve's own parameters first, then the shared ones.
    const auto isShared = [&table](const std::string& name) {
        return std::find(table.shared.begin(), table.shared.end(), name) != table.shared.end();
    };
    std::vector<int> order;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < panels; ++k)
            if (isShared(table.names[size_t(k)]) == (pass == 1)) order.push_back(k);
    for (int at = 0; at < panels; ++at) {
        const int k = order[size_t(at)];
        const int row = at % figure.rows, column = at / figure.rows;
        Panel& panel = figure.add({row, column, 1, 1});
        const bool shared = isShared(table.names[size_t(k)]);
        panel.y.label = table.names[k];
        if (k < int(table.units.size()) && !table.units[k].empty())
            panel.y.label += " (" + table.units[k] + ")";
        if (shared) panel.title = table.names[k] + ": shared by every curve";
        panel.shareXWithAbove = row > 0;
        // With 5 panels in 3 rows, the panels at 2 and 4 end their columns and get the label.
        if (row == figure.rows - 1 || at == panels - 1) panel.x.label = xLabel;
        PointSeries converged{"converged", {}, {}, {}, kAutomaticColour};
        PointSeries limited{"stopped early", {}, {}, {}, 1};
        for (size_t c = 0; c < table.rows.size(); ++c) {
            const SeriesRow& r = table.rows[c];
            if (!SeriesTable::hasValues(r) || size_t(k) >= r.values.size()) continue;
            PointSeries& into = r.status == "converged" ? converged : limited;
            // The number counts skipped rows too, so a curve keeps its place in every panel.
            into.x.push_back(byIndex ? double(c + 1) : r.seriesValue);
            into.y.push_back(r.values[size_t(k)]);
            // A missing or non-finite sigma becomes 0, which keeps yError as long as x and y.
            const double sigma = size_t(k) < r.sigmas.size() ? r.sigmas[size_t(k)] : NAN;
            into.yError.push_back(std::isfinite(sigma) ? sigma : 0.0);
        }
        // With one kind of point there is nothing to tell apart, so the label and legend go.
        if (limited.x.empty()) {
            converged.label.clear();
            panel.legend = LegendPlace::None;
        }
        panel.series.push_back(std::move(converged));
        if (!limited.x.empty()) panel.series.push_back(std::move(limited));
    }
    return figure;
}

}  // namespace tessan::cli
