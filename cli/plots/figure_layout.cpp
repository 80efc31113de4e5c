#include "cli/plots/figure_layout.h"

#include <algorithm>
#include <cmath>

#include "cli/plots/axis_fit.h"
#include "cli/plots/legend_place.h"

namespace tessan::cli {

namespace {

// Heights and widths in points.
constexpr double kFigureTitleHeight = 34;
constexpr double kPanelTitleHeight = 24;
constexpr double kEdge = 10;          // above a panel without a title
constexpr double kRightMargin = 24;   // room for half the last x tick label
constexpr double kBottomMargin = 48;  // x tick labels and the x label
constexpr double kSharedGap = 6;      // between two panels with one x axis
constexpr double kUnlabelledMargin = 8;
// A rotated axis label: its glyphs reach this far to the left of their baseline
// (ascent) and to the right (descent), and stay this far from the tick values.
constexpr double kLabelAscent = 11, kLabelDescent = 3, kLabelGap = 8;
constexpr double kOuterPad = 6;  // between the y label and the cell's edge
// Tick spacing wanted, in points.
constexpr double kXTickSpacing = 90, kYTickSpacing = 55, kDecadeSpacingFactor = 0.7;
// How far error bars may widen an axis beyond the values and curves: half a decade on
// a log axis, a quarter of the values' span on a linear one; beyond it they are cut.
constexpr double kBarReachDecades = 0.5, kBarReachSpan = 0.25;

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
    bool empty() const { return !(max >= min); }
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
    Extent extent, bars;
    Scale scale = panel.y.scale;
    for (const Series& series : panel.series) {
        if (const auto* line = std::get_if<LineSeries>(&series)) extent.add(line->y, scale);
        if (const auto* points = std::get_if<PointSeries>(&series)) {
            for (size_t i = 0; i < points->y.size(); ++i) {
                if (!std::isfinite(shownValue(points->y[i], scale))) continue;
                extent.add(points->y[i], scale);
                if (i < points->yError.size()) {
                    bars.add(points->y[i] + points->yError[i], scale);
                    bars.add(points->y[i] - points->yError[i], scale);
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
    if (extent.empty() || bars.empty()) return extent;
    // A bar of a point near zero reaches down to 10^-18 on a log axis: the bars widen
    // the axis only so far.
    const double reach = scale == Scale::Log10 ? kBarReachDecades : kBarReachSpan * (extent.max - extent.min);
    extent.min = std::min(extent.min, std::max(bars.min, extent.min - reach));
    extent.max = std::max(extent.max, std::min(bars.max, extent.max + reach));
    return extent;
}

AxisLayout axisFor(const PanelAxis& axis, Extent extent, double length, double spacing,
                   std::optional<double> raisedHigh = std::nullopt) {
    std::optional<double> low, high = raisedHigh;
    if (axis.min) low = shownValue(*axis.min, axis.scale);
    if (axis.max) high = shownValue(*axis.max, axis.scale);
    // Decades take less room than round values: up to about ten on a plot of R.
    if (axis.scale == Scale::Log10) spacing *= kDecadeSpacingFactor;
    const int target = std::max(2, static_cast<int>(length / spacing));
    const double min = extent.empty() ? NAN : extent.min, max = extent.empty() ? NAN : extent.max;
    FittedAxis fitted = fitAxis(min, max, axis.scale, target, low, high);
    AxisLayout layout;
    layout.scale = axis.scale;
    layout.low = fitted.low;
    layout.high = fitted.high;
    layout.ticks = std::move(fitted.ticks);
    layout.tickLabels = std::move(fitted.tickLabels);
    layout.label = axis.label + powerSuffix(fitted.power);
    layout.labelled = axis.tickLabels;
    return layout;
}

// The room from the frame to the outer edge of the y axis's text: tick values, label.
double yAxisRoom(const AxisLayout& layout) {
    if (!layout.labelled) return kUnlabelledMargin;
    double widest = 0;
    for (const std::string& label : layout.tickLabels)
        widest = std::max(widest, estimatedTextWidth(label, kTickLabelSize));
    double room = kTickLabelGap + widest;
    if (!layout.label.empty()) room += kLabelGap + kLabelAscent + kLabelDescent;
    return room + kOuterPad;
}

// The baseline of the rotated y label, clear of the widest tick value.
double yLabelBaseline(const PanelLayout& layout) {
    double widest = 0;
    for (const std::string& label : layout.y.tickLabels)
        widest = std::max(widest, estimatedTextWidth(label, kTickLabelSize));
    const double clear = kTickLabelGap + widest + kLabelGap;
    return layout.yOnRight ? layout.frame.right() + clear + kLabelAscent : layout.frame.left - clear - kLabelDescent;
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

// The grid columns a panel starts and ends in.
size_t firstColumn(const GridPlace& place, int columns) {
    return static_cast<size_t>(std::clamp(place.column, 0, columns - 1));
}
size_t lastColumn(const GridPlace& place, int columns) {
    return static_cast<size_t>(std::clamp(place.column + place.columnSpan - 1, 0, columns - 1));
}

// The legend's corner: the one that covers least, room made above the series when
// every corner covers some and the top is free to move.
void placeLegend(const Panel& panel, const Extent& yValues, PanelLayout* layout) {
    const std::vector<size_t> listed = legendSeries(panel);
    if (listed.empty() || panel.legend == LegendPlace::None) return;
    std::vector<std::string> labels;
    for (size_t s : listed) labels.push_back(seriesLabel(panel.series[s]));
    const Rect size = legendSize(labels);
    if (panel.legend != LegendPlace::Automatic) {
        layout->legend = legendBox(*layout, size, panel.legend);
        return;
    }
    auto best = [&] {
        std::vector<Rect> boxes;
        for (LegendPlace corner : kLegendCorners) boxes.push_back(legendBox(*layout, size, corner));
        const std::vector<int> covered = seriesCovered(panel, *layout, boxes);
        const size_t least = static_cast<size_t>(std::min_element(covered.begin(), covered.end()) - covered.begin());
        return std::make_pair(kLegendCorners[least], covered[least]);
    };
    auto [corner, covered] = best();
    // The top of the values moved down by the legend's height and insets: from
    // (high - max) / (high - low) = f, high = (max - f low) / (1 - f).
    const double f = (size.height + 2 * kLegendInset) / layout->frame.height;
    if (covered > 0 && !panel.y.max && !yValues.empty() && f < 0.5) {
        const double raised = (yValues.max - f * layout->y.low) / (1 - f);
        layout->y = axisFor(panel.y, yValues, layout->frame.height, kYTickSpacing, raised);
        corner = best().first;
    }
    layout->legend = legendBox(*layout, size, corner);
}

// In a compact figure a tick value that would reach into the next panel's values is
// left out; its tick stays.
void keepLabelsInCell(const PanelLayout& layout, bool horizontal, AxisLayout* axis) {
    for (size_t i = 0; i < axis->ticks.size(); ++i) {
        const double at = horizontal ? layout.px(axis->ticks[i]) : layout.py(axis->ticks[i]);
        const double half = horizontal ? 0.5 * estimatedTextWidth(axis->tickLabels[i], kTickLabelSize)
                                       : 0.5 * kTickLabelSize;
        const double from = horizontal ? layout.cell.left : layout.cell.top;
        const double to = horizontal ? layout.cell.right() : layout.cell.bottom();
        if (at - half < from || at + half > to) axis->tickLabels[i].clear();
    }
}

// Tick values closer than their own size would run into each other: every second one
// is left out, or every third, until they stand apart; the ticks stay.
void spreadLabels(const PanelLayout& layout, bool horizontal, AxisLayout* axis) {
    constexpr double kSpace = 6;  // points between neighbouring values
    auto extent = [&](size_t i) {
        return horizontal ? estimatedTextWidth(axis->tickLabels[i], kTickLabelSize) : kTickLabelSize;
    };
    auto position = [&](size_t i) { return horizontal ? layout.px(axis->ticks[i]) : layout.py(axis->ticks[i]); };
    const std::vector<std::string> all = axis->tickLabels;
    for (size_t every = 1; every <= all.size(); ++every) {
        bool apart = true;
        size_t previous = all.size();
        for (size_t i = 0; i < all.size(); ++i) {
            axis->tickLabels[i] = i % every == 0 ? all[i] : "";
            if (axis->tickLabels[i].empty()) continue;
            if (previous < all.size() &&
                std::fabs(position(i) - position(previous)) < 0.5 * (extent(i) + extent(previous)) + kSpace)
                apart = false;
            previous = i;
        }
        if (apart) return;
    }
}

}  // namespace

double shownValue(double value, Scale scale) {
    if (!std::isfinite(value)) return NAN;
    if (scale == Scale::Linear) return value;
    return value > 0 ? std::log10(value) : NAN;
}

ErrorBarEnds errorBarEnds(const AxisLayout& axis, double value, double error) {
    const double centre = shownValue(value, axis.scale);
    double low = shownValue(value - std::fabs(error), axis.scale);
    double high = shownValue(value + std::fabs(error), axis.scale);
    // A lower end at or below zero lies infinitely far down a log axis: cut at its end.
    if (!std::isfinite(low)) low = std::isfinite(value - error) ? axis.low : centre;
    if (!std::isfinite(high)) high = centre;
    return {std::clamp(low, axis.low, axis.high), std::clamp(high, axis.low, axis.high)};
}

double estimatedTextWidth(const std::string& text, double size) {
    size_t characters = 0;
    for (unsigned char byte : text) characters += (byte & 0xc0) != 0x80;
    return 0.64 * size * static_cast<double>(characters);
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
    std::vector<Extent> yValues(count);
    for (size_t i = 0; i < count; ++i) yValues[i] = yExtent(figure.panels[i]);

    const int rows = std::max(1, figure.rows), columns = std::max(1, figure.columns);
    double top = figure.title.empty() ? 0 : kFigureTitleHeight;
    std::vector<PanelLayout> layouts(count);
    // Rows first: the y axes need only the plot areas' heights, and their tick values
    // then say how much room the columns need on the left.
    double bottom = figure.height;
    if (figure.compact) {
        bool titled = false;
        for (const Panel& panel : figure.panels) titled = titled || (panel.place.row == 0 && !panel.title.empty());
        top += titled ? kPanelTitleHeight : kEdge;
        bottom -= kBottomMargin;
    }
    auto placeRows = [&](double rowHeight) {
        for (size_t i = 0; i < count; ++i) {
            const Panel& panel = figure.panels[i];
            PanelLayout& layout = layouts[i];
            layout.cell.top = top + panel.place.row * rowHeight;
            layout.cell.height = panel.place.rowSpan * rowHeight;
            layout.yOnRight = panel.yAxisOnRight;
            if (figure.compact) {
                layout.frame.top = layout.cell.top + kCompactGap / 2;
                layout.frame.height = std::max(1.0, layout.cell.height - kCompactGap);
            } else {
                bool joinedAbove = panel.shareXWithAbove && group[i] != i && panel.title.empty();
                double above = joinedAbove ? kSharedGap : panel.title.empty() ? kEdge : kPanelTitleHeight;
                double below = showsXBelow[i] ? kSharedGap : kBottomMargin;
                layout.frame.top = layout.cell.top + above;
                layout.frame.height = std::max(1.0, layout.cell.height - above - below);
            }
            layout.y = axisFor(panel.y, yValues[i], layout.frame.height, kYTickSpacing);
        }
    };
    placeRows((bottom - top) / rows);
    // Room for the y axes: per column, or for a compact figure at its outer edges.
    std::vector<double> leftRoom(static_cast<size_t>(columns), 0.0), rightRoom(static_cast<size_t>(columns), 0.0);
    for (size_t i = 0; i < count; ++i) {
        const size_t column = firstColumn(figure.panels[i].place, columns);
        const size_t last = lastColumn(figure.panels[i].place, columns);
        const double room = yAxisRoom(layouts[i].y);
        if (layouts[i].yOnRight) rightRoom[last] = std::max(rightRoom[last], room);
        else leftRoom[column] = std::max(leftRoom[column], room);
    }
    if (figure.compact) {
        // Square cells: the smaller of the widths and heights the figure leaves.
        const double left = std::max(kCompactGap, leftRoom[0]), right = std::max(kCompactGap, rightRoom.back());
        const double cellWidth = std::min((figure.width - left - right) / columns, (bottom - top) / rows);
        placeRows(cellWidth);
        for (size_t i = 0; i < count; ++i) {
            const GridPlace& place = figure.panels[i].place;
            PanelLayout& layout = layouts[i];
            layout.cell.left = left + place.column * cellWidth;
            layout.cell.width = place.columnSpan * cellWidth;
            layout.frame.left = layout.cell.left + kCompactGap / 2;
            layout.frame.width = std::max(1.0, layout.cell.width - kCompactGap);
        }
    } else {
        const double columnWidth = figure.width / columns;
        for (size_t i = 0; i < count; ++i) {
            const GridPlace& place = figure.panels[i].place;
            PanelLayout& layout = layouts[i];
            const size_t column = firstColumn(place, columns), last = lastColumn(place, columns);
            layout.cell.left = place.column * columnWidth;
            layout.cell.width = place.columnSpan * columnWidth;
            const double left = std::max(kUnlabelledMargin, leftRoom[column]);
            const double right = std::max(kRightMargin, rightRoom[last]);
            layout.frame.left = layout.cell.left + left;
            layout.frame.width = std::max(1.0, layout.cell.width - left - right);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const Panel& panel = figure.panels[i];
        PanelLayout& layout = layouts[i];
        layout.x = axisFor(panel.x, groupX[group[i]], layout.frame.width, kXTickSpacing);
        layout.x.labelled = panel.x.tickLabels && !showsXBelow[i];
        // The legend may move the top of the y axis, and with it the y tick values.
        placeLegend(panel, yValues[i], &layout);
        layout.yLabelBaseline = yLabelBaseline(layout);
        spreadLabels(layout, true, &layout.x);
        spreadLabels(layout, false, &layout.y);
        if (figure.compact) {
            keepLabelsInCell(layout, true, &layout.x);
            keepLabelsInCell(layout, false, &layout.y);
        }
    }
    return layouts;
}

}  // namespace tessan::cli
