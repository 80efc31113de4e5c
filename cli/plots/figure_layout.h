// Where everything of a figure goes, in the figure's units (points, y downwards): each
// panel's plot area, its axes' ranges and ticks, the place of its y label and of its
// legend. Computed apart from drawing so that it can be checked without reading
// pictures.
#ifndef TESSAN_CLI_PLOTS_FIGURE_LAYOUT_H
#define TESSAN_CLI_PLOTS_FIGURE_LAYOUT_H

#include <optional>
#include <string>
#include <vector>

#include "cli/plots/figure.h"

namespace tessan::cli {

struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

// Sizes of the text around a plot area, in points. Tick values sit kTickLabelGap from
// the frame; an axis label is set in kAxisLabelSize.
inline constexpr double kTickLabelSize = 12, kTickLabelGap = 8, kAxisLabelSize = 14;
// Between the plot areas of a compact figure: room for a panel's title above it.
inline constexpr double kCompactGap = 24;

// One axis as drawn. Positions are in shown units: the value on a linear axis, its
// log10 on a log axis.
struct AxisLayout {
    Scale scale = Scale::Linear;
    std::string label;  // the panel's, with the power of ten its tick labels read in
    double low = 0, high = 1;
    std::vector<double> ticks;
    std::vector<std::string> tickLabels;
    // False where the tick values and the label are not drawn: on a panel whose x axis
    // the panel below shows, or whose axis says so.
    bool labelled = true;
};

struct PanelLayout {
    Rect cell;   // the panel's share of the figure
    Rect frame;  // the plot area inside it
    AxisLayout x, y;
    bool yOnRight = false;
    double yLabelBaseline = 0;  // device x of the baseline of the y label, set upwards
    std::optional<Rect> legend;  // none for a panel without one
    // Device coordinates of shown values.
    double px(double shownX) const { return frame.left + (shownX - x.low) / (x.high - x.low) * frame.width; }
    double py(double shownY) const { return frame.bottom() - (shownY - y.low) / (y.high - y.low) * frame.height; }
};

// The value as an axis of this scale shows it; NaN when it cannot be shown.
double shownValue(double value, Scale scale);

// The ends of the error bar value ± error as drawn, in shown units, cut at the ends of
// the axis; a lower end at or below zero on a log axis is cut at the axis's low end.
struct ErrorBarEnds {
    double low, high;
};
ErrorBarEnds errorBarEnds(const AxisLayout& axis, double value, double error);

// The width of a line of text in the figure's sans-serif face, slightly overestimated
// so that room made for it is enough (DejaVu Sans: digits 0.64 em, letters less).
double estimatedTextWidth(const std::string& text, double size);

// One layout per panel, in the figure's order.
std::vector<PanelLayout> layoutFigure(const Figure& figure);

}  // namespace tessan::cli

#endif
