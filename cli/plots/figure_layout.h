// Where everything of a figure goes, in the figure's units (points, y downwards): each
// panel's plot area, its axes' ranges and ticks. Computed apart from drawing so that it
// can be checked without reading pictures.
#ifndef TESSAN_CLI_PLOTS_FIGURE_LAYOUT_H
#define TESSAN_CLI_PLOTS_FIGURE_LAYOUT_H

#include <string>
#include <vector>

#include "cli/plots/figure.h"

namespace tessan::cli {

struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

// One axis as drawn. Positions are in shown units: the value on a linear axis, its
// log10 on a log axis.
struct AxisLayout {
    Scale scale = Scale::Linear;
    double low = 0, high = 1;
    std::vector<double> ticks;
    std::vector<std::string> tickLabels;
    bool labelled = true;  // false on a panel whose x axis the panel below shows
};

struct PanelLayout {
    Rect cell;   // the panel's share of the figure
    Rect frame;  // the plot area inside it
    AxisLayout x, y;
    // Device coordinates of shown values.
    double px(double shownX) const { return frame.left + (shownX - x.low) / (x.high - x.low) * frame.width; }
    double py(double shownY) const { return frame.bottom() - (shownY - y.low) / (y.high - y.low) * frame.height; }
};

// The value as an axis of this scale shows it; NaN when it cannot be shown.
double shownValue(double value, Scale scale);

// One layout per panel, in the figure's order.
std::vector<PanelLayout> layoutFigure(const Figure& figure);

}  // namespace tessan::cli

#endif
