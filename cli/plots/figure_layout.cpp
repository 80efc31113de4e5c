#include "cli/plots/figure_layout.h"

#include <algorithm>
#include <cmath>

#include "cli/plots/axis_ticks.h"

namespace tessan::cli {

namespace {

// Heights and widths in points.
constexpr double kFigureTitleHeight = 34;
constexpr double kPanelTitleHeight = 24;
constexpr double kEdge = 10;        // above a panel without a title
constexpr double kRightMargin = 24;  // room for half the last x tick label
constexpr double kLeftMargin = 74;  // y tick labels and the y label
constexpr double kBottomMargin = 48;  // x tick labels and the x label
constexpr double kSharedGap = 6;    // between two panels with one x axis
// Tick spacing wanted, in points.
constexpr double kXTickSpacing = 90, kYTickSpacing = 55;

// Shown range of values, empty while min > max.
struct Extent {
    double min = INFINITY, max = -INFINITY;
    void add(double value, Scale scale) {
        double shown = shownValue(value, scale);
        if (!std::isfinite(shown)) return;
        min = std::min(min, shown);
        max = std::max(max, shown);
    }
    void add(const std::vector<double>& values, Scale scale) {
        for (double value : values) add(value, scale);
    }
    void add(const Extent& other) {
        min = std::min(min, other.min);
        max = std::max(max, other.max);
    }
};

Extent xExtent(const Panel& panel) {
    Extent extent;
    Scale scale = panel.x.scale;
    for (const Series& series : panel.series) {
        if (const auto* line = std::get_if<LineSeries>(&series)) extent.add(line->x, scale);
        if (const auto* points = std::get_if<PointSeries>(&series)) extent.add(points->x, scale);
        if (const auto* band = std::get_if<BandSeries>(&series)) extent.add(band->x, scale);
        if (const auto* steps = std::get_if<StepSeries>(&series)) extent.add(steps->edges, scale);
        if (const auto* density = std::get_if<DensitySeries>(&series)) {
            extent.add(density->xMin, scale);
            extent.add(density->xMax, scale);
        }
    }
    return extent;
}

Extent yExtent(const Panel& panel) {
    Extent extent;
    Scale scale = panel.y.scale;
    for (const Series& series : panel.series) {
        if (const auto* line = std::get_if<LineSeries>(&series)) extent.add(line->y, scale);
        if (const auto* points = std::get_if<PointSeries>(&series)) {
            for (size_t i = 0; i < points->y.size(); ++i) {
                if (!std::isfinite(shownValue(points->y[i], scale))) continue;
                extent.add(points->y[i], scale);
                if (i < points->yError.size()) {
                    extent.add(points->y[i] + points->yError[i], scale);
                    // Below zero a bar runs to the bottom of a log axis instead.
                    extent.add(points->y[i] - points->yError[i], scale);
                }
            }
        }
        if (const auto* band = std::get_if<BandSeries>(&series)) {
            extent.add(band->low, scale);
            extent.add(band->high, scale);
        }
        if (const auto* steps = std::get_if<StepSeries>(&series)) {
            extent.add(steps->counts, scale);
            if (scale == Scale::Linear) extent.add(0.0, scale);
        }
        if (const auto* density = std::get_if<DensitySeries>(&series)) {
            extent.add(density->yMin, scale);
            extent.add(density->yMax, scale);
        }
    }
    return extent;
}

AxisLayout axisFor(const PanelAxis& axis, Extent extent, double length, double spacing) {
    if (axis.min) extent.min = shownValue(*axis.min, axis.scale);
    if (axis.max) extent.max = shownValue(*axis.max, axis.scale);
    int target = std::max(2, static_cast<int>(length / spacing));
    AxisLayout layout;
    layout.scale = axis.scale;
    Axis ticks = axis.scale == Scale::Log10 ? decadeAxis(extent.min, extent.max, target)
                                            : niceAxis(extent.min, extent.max, target);
    layout.low = ticks.low;
    layout.high = ticks.high;
    // Values on an end tick (R = 1 at total reflection) would hide on the frame: leave
    // a little room beyond them.
    double room = 0.03 * (ticks.high - ticks.low);
    if (std::isfinite(extent.max) && extent.max > ticks.high - room) layout.high = extent.max + room;
    if (std::isfinite(extent.min) && extent.min < ticks.low + room) layout.low = extent.min - room;
    // Fixed ends are kept as given; the ticks inside them stay.
    if (axis.min && std::isfinite(extent.min)) layout.low = extent.min;
    if (axis.max && std::isfinite(extent.max)) layout.high = extent.max;
    if (!(layout.high > layout.low)) layout.high = layout.low + 1.0;
    for (double tick : ticks.ticks) {
        if (tick < layout.low - 1e-9 * (layout.high - layout.low) ||
            tick > layout.high + 1e-9 * (layout.high - layout.low)) {
            continue;
        }
        layout.ticks.push_back(tick);
        layout.tickLabels.push_back(axis.scale == Scale::Log10 ? decadeLabel(tick)
                                                               : tickLabel(tick, ticks.step));
    }
    return layout;
}

// The panel directly above `panel` in its column, or -1.
int panelAbove(const Figure& figure, size_t panel) {
    const GridPlace& place = figure.panels[panel].place;
    for (size_t other = 0; other < figure.panels.size(); ++other) {
        const GridPlace& above = figure.panels[other].place;
        if (other != panel && above.column == place.column &&
            above.row + above.rowSpan == place.row) {
            return static_cast<int>(other);
        }
    }
    return -1;
}

}  // namespace

double shownValue(double value, Scale scale) {
    if (!std::isfinite(value)) return NAN;
    if (scale == Scale::Linear) return value;
    return value > 0 ? std::log10(value) : NAN;
}

std::vector<PanelLayout> layoutFigure(const Figure& figure) {
    size_t count = figure.panels.size();
    // Panels joined by shared x axes form groups, each named by its top panel.
    std::vector<size_t> group(count);
    std::vector<bool> showsXBelow(count, false);  // a panel below shows this one's x axis
    for (size_t i = 0; i < count; ++i) group[i] = i;
    for (size_t pass = 0; pass < count; ++pass) {
        for (size_t i = 0; i < count; ++i) {
            int above = figure.panels[i].shareXWithAbove ? panelAbove(figure, i) : -1;
            if (above < 0) continue;
            group[i] = group[static_cast<size_t>(above)];
            showsXBelow[static_cast<size_t>(above)] = true;
        }
    }
    std::vector<Extent> groupX(count);
    for (size_t i = 0; i < count; ++i) groupX[group[i]].add(xExtent(figure.panels[i]));

    double top = figure.title.empty() ? 0 : kFigureTitleHeight;
    double rowHeight = (figure.height - top) / std::max(1, figure.rows);
    double columnWidth = figure.width / std::max(1, figure.columns);
    std::vector<PanelLayout> layouts(count);
    for (size_t i = 0; i < count; ++i) {
        const Panel& panel = figure.panels[i];
        PanelLayout& layout = layouts[i];
        layout.cell = {panel.place.column * columnWidth, top + panel.place.row * rowHeight,
                       panel.place.columnSpan * columnWidth, panel.place.rowSpan * rowHeight};
        bool joinedAbove = panel.shareXWithAbove && group[i] != i && panel.title.empty();
        double above = joinedAbove ? kSharedGap : panel.title.empty() ? kEdge : kPanelTitleHeight;
        double below = showsXBelow[i] ? kSharedGap : kBottomMargin;
        layout.frame = {layout.cell.left + kLeftMargin, layout.cell.top + above,
                        std::max(1.0, layout.cell.width - kLeftMargin - kRightMargin),
                        std::max(1.0, layout.cell.height - above - below)};
        layout.x = axisFor(panel.x, groupX[group[i]], layout.frame.width, kXTickSpacing);
        layout.x.labelled = !showsXBelow[i];
        layout.y = axisFor(panel.y, yExtent(panel), layout.frame.height, kYTickSpacing);
    }
    return layouts;
}

}  // namespace tessan::cli
