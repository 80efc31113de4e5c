#include "cli/plots/series_plot.h"

#include <algorithm>
#include <cmath>

namespace tessan::cli {

Figure seriesFigure(const SeriesTable& table, const std::string& title) {
    Figure figure;
    figure.title = title;
    const int panels = static_cast<int>(table.names.size());
    figure.columns = panels > 4 ? 2 : 1;
    figure.rows = std::max(1, (panels + figure.columns - 1) / figure.columns);
    figure.width = figure.columns == 1 ? 640 : 960;
    figure.height = std::max(320.0, 60.0 + 170.0 * figure.rows);
    const bool byIndex = std::any_of(table.rows.begin(), table.rows.end(),
                                     [](const SeriesRow& row) { return std::isnan(row.seriesValue); });
    std::string xLabel = byIndex ? "curve" : table.valueName;
    if (!byIndex && !table.valueUnit.empty()) xLabel += " (" + table.valueUnit + ")";
    for (int k = 0; k < panels; ++k) {
        const int row = k % figure.rows, column = k / figure.rows;
        Panel& panel = figure.add({row, column, 1, 1});
        const bool shared = std::find(table.shared.begin(), table.shared.end(), table.names[k]) !=
                            table.shared.end();
        panel.y.label = table.names[k];
        if (k < int(table.units.size()) && !table.units[k].empty())
            panel.y.label += " (" + table.units[k] + ")";
        if (shared) panel.title = table.names[k] + ": shared by every curve";
        panel.shareXWithAbove = row > 0;
        if (row == figure.rows - 1 || k == panels - 1) panel.x.label = xLabel;
        PointSeries converged{"converged", {}, {}, {}, kAutomaticColour};
        PointSeries limited{"stopped early", {}, {}, {}, 1};
        for (size_t c = 0; c < table.rows.size(); ++c) {
            const SeriesRow& r = table.rows[c];
            if (!SeriesTable::hasValues(r) || size_t(k) >= r.values.size()) continue;
            PointSeries& into = r.status == "converged" ? converged : limited;
            into.x.push_back(byIndex ? double(c + 1) : r.seriesValue);
            into.y.push_back(r.values[size_t(k)]);
            const double sigma = size_t(k) < r.sigmas.size() ? r.sigmas[size_t(k)] : NAN;
            into.yError.push_back(std::isfinite(sigma) ? sigma : 0.0);
        }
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
