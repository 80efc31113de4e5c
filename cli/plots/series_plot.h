// The figure of a fitted series: one panel per varied parameter, its value with its 1σ
// error bar against the series value, for the curves whose fits gave values (a fit
// stopped at its limit is drawn apart, in the second colour). Panels share the series
// axis, which is labelled with the series value's name and unit.
#ifndef TESSAN_CLI_PLOTS_SERIES_PLOT_H
#define TESSAN_CLI_PLOTS_SERIES_PLOT_H

#include <string>

#include "formats/series_table.h"
#include "cli/plots/figure.h"

namespace tessan::cli {

// Curves without a series value are placed by their index in the series.
Figure seriesFigure(const SeriesTable& table, const std::string& title);

}  // namespace tessan::cli

#endif
