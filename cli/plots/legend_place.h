// Where a panel's legend goes: its box, sized by its entries, in the corner of the plot
// area where it covers the least of the panel's series (lines, points with their error
// bars, bands, histogram bars), counted in drawn segments and points.
#ifndef TESSAN_CLI_PLOTS_LEGEND_PLACE_H
#define TESSAN_CLI_PLOTS_LEGEND_PLACE_H

#include <string>
#include <vector>

#include "cli/plots/figure.h"
#include "cli/plots/figure_layout.h"

namespace tessan::cli {

// The legend box, in points: a row per entry, its mark in the first kLegendMarkWidth,
// inset kLegendInset from the frame.
inline constexpr double kLegendRowHeight = 18, kLegendMarkWidth = 44, kLegendInset = 8;
inline constexpr double kLegendFontSize = 12;

// Width and height of the box for these labels.
Rect legendSize(const std::vector<std::string>& labels);

// The box in the given corner of the frame.
Rect legendBox(const PanelLayout& layout, Rect size, LegendPlace corner);

// How many drawn segments and points of the panel's series fall inside each box, in
// one pass over the series.
std::vector<int> seriesCovered(const Panel& panel, const PanelLayout& layout, const std::vector<Rect>& boxes);

// The corners in the order they are preferred when they cover the same.
inline constexpr LegendPlace kLegendCorners[] = {LegendPlace::TopRight, LegendPlace::TopLeft,
                                                 LegendPlace::BottomRight, LegendPlace::BottomLeft};

}  // namespace tessan::cli

#endif
