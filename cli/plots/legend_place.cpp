/*
 * Sizes legends, places them in a corner of the plot area and counts how much of a panel's drawing
 * each candidate box would cover. seriesCovered turns the series into line segments in device
 * units, using the same layout as the renderer, and tests each against the boxes. Its counts let a
 * caller compare corners. Legend sizes rest on estimated text widths, so no drawing context is
 * needed.
 */
#include "cli/plots/legend_place.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tessan::cli {

namespace {

// Whether the segment from (x0, y0) to (x1, y1) meets the box (Liang-Barsky clipping).
bool segmentMeets(const Rect& box, double x0, double y0, double x1, double y1) {
    // The part of the segment inside the box, as fractions of its length; each side of the box
    // narrows it.
    double enter = 0, leave = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[] = {-dx, dx, -dy, dy};
    // Distances to the left, right, top and bottom sides, in the order of p. For a box from 10 to
    // 20 in x and a level segment from x = 0 to 40 at a height within it, the left side gives -10
    // / -40 = 0.25 and the right 20 / 40 = 0.5, so the segment is inside from 0.25 to 0.5.
    const double q[] = {x0 - box.left, box.right() - x0, y0 - box.top, box.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is wholly beyond it or not limited by it. A segment
        // of no length takes this branch four times, which makes the test one of whether the box
        // holds the point.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) enter = std::max(enter, t);
        else leave = std::min(leave, t);
        // Equal values still count, so touching an edge or corner is a meeting.
        if (enter > leave) return false;
    }
    return true;
}

// Every box met by a segment, or holding it when it is a point, counted in `covered`.
struct Boxes {
    // Both are references: the vectors must outlive this object, and covered needs one entry per
    // box.
    const std::vector<Rect>& boxes;
    std::vector<int>& covered;
    void segment(double x0, double y0, double x1, double y1) {
        // One coordinate that is NaN or infinite makes the sum so too, so a single test drops the
        // segments next to a gap in a curve.
        if (!std::isfinite(x0 + y0 + x1 + y1)) return;
        for (size_t b = 0; b < boxes.size(); ++b) covered[b] += segmentMeets(boxes[b], x0, y0, x1, y1);
    }
};

// The segments between neighbouring points of (x, y) in ascending x, as drawn.
template <typename Visit>
void forEachSegment(const PanelLayout& layout, const std::vector<double>& x, const std::vector<double>& y,
                    Visit visit) {
    const size_t count = std::min(x.size(), y.size());
    std::vector<size_t> order;
    const bool sorted = std::is_sorted(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count));
    // Sorted data are walked directly and order stays empty; otherwise the indices are sorted as
    // in the renderer's shownRuns, so that the same neighbours are joined.
    if (!sorted) {
        order.resize(count);
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
    }
    double lastX = NAN, lastY = NAN;
    for (size_t k = 0; k < count; ++k) {
        const size_t i = sorted ? k : order[k];
        const double px = layout.px(shownValue(x[i], layout.x.scale));
        const double py = layout.py(shownValue(y[i], layout.y.scale));
        // A single shown point is a segment of no length.
        if (count == 1) visit(px, py, px, py);
        // A point that cannot be shown gives NaN coordinates, so the segments on both sides of it
        // are passed on but not counted.
        if (k > 0) visit(lastX, lastY, px, py);
        lastX = px;
        lastY = py;
    }
}

}  // namespace

// Only width and height matter here; legendBox sets the position. The 10 is room to the right of
// the longest label, and the 8 is split by drawLegend into 4 above and 4 below the rows.
Rect legendSize(const std::vector<std::string>& labels) {
    double textWidth = 0;
    for (const std::string& label : labels) textWidth = std::max(textWidth, estimatedTextWidth(label, kLegendFontSize));
    return {0, 0, kLegendMarkWidth + textWidth + 10, kLegendRowHeight * static_cast<double>(labels.size()) + 8};
}

// Insets the box by kLegendInset from the two sides of its corner. A value other than the other
// three corners lands at the bottom left.
Rect legendBox(const PanelLayout& layout, Rect size, LegendPlace corner) {
    const bool right = corner == LegendPlace::TopRight || corner == LegendPlace::BottomRight;
    const bool top = corner == LegendPlace::TopRight || corner == LegendPlace::TopLeft;
    const Rect& frame = layout.frame;
    return {right ? frame.right() - size.width - kLegendInset : frame.left + kLegendInset,
            top ? frame.top + kLegendInset : frame.bottom() - size.height - kLegendInset, size.width, size.height};
}

// Returns for each box, in the order given, how many segments meet it; 0 means that none of those
// tested do. A finely sampled curve adds more than a coarse one, so the numbers are for comparing
// boxes, not a measure of area.
std::vector<int> seriesCovered(const Panel& panel, const PanelLayout& layout, const std::vector<Rect>& boxes) {
    // A few points around each box: a curve that grazes it still reads as covered.
    std::vector<Rect> grown;
    for (const Rect& box : boxes) grown.push_back({box.left - 3, box.top - 3, box.width + 6, box.height + 6});
    std::vector<int> covered(boxes.size(), 0);
    Boxes count{grown, covered};
    auto segment = [&](double x0, double y0, double x1, double y1) { count.segment(x0, y0, x1, y1); };
    for (const Series& series : panel.series) {
        if (const auto* line = std::get_if<LineSeries>(&series)) forEachSegment(layout, line->x, line->y, segment);
        if (const auto* points = std::get_if<PointSeries>(&series)) {
            const size_t n = std::min(points->x.size(), points->y.size());
            for (size_t i = 0; i < n; ++i) {
                const double x = layout.px(shownValue(points->x[i], layout.x.scale));
                const double y = layout.py(shownValue(points->y[i], layout.y.scale));
                // Without an error bar the segment has no length and tests the point itself.
                double low = y, high = y;
                if (i < points->yError.size() && std::isfinite(y)) {
                    const ErrorBarEnds ends = errorBarEnds(layout.y, points->y[i], points->yError[i]);
                    low = layout.py(ends.low);
                    high = layout.py(ends.high);
                }
                count.segment(x, low, x, high);
            }
        }
        if (const auto* band = std::get_if<BandSeries>(&series)) {
            forEachSegment(layout, band->x, band->low, segment);
            forEachSegment(layout, band->x, band->high, segment);
            // The area between: a vertical through each x.
            const size_t n = std::min({band->x.size(), band->low.size(), band->high.size()});
            // A box lying wholly between the two curves meets neither edge, but a vertical that
            // crosses it is counted.
            for (size_t i = 0; i < n; ++i) {
                const double x = layout.px(shownValue(band->x[i], layout.x.scale));
                count.segment(x, layout.py(shownValue(band->low[i], layout.y.scale)), x,
                              layout.py(shownValue(band->high[i], layout.y.scale)));
            }
        }
        if (const auto* steps = std::get_if<StepSeries>(&series)) {
            // The same base as in drawSteps: zero on a linear axis, the plot area's bottom on a
            // log one.
            const double base = layout.y.scale == Scale::Linear ? layout.py(0.0) : layout.frame.bottom();
            for (size_t i = 0; i < steps->counts.size() && i + 1 < steps->edges.size(); ++i) {
                const double x0 = layout.px(shownValue(steps->edges[i], layout.x.scale));
                const double x1 = layout.px(shownValue(steps->edges[i + 1], layout.x.scale));
                const double y = layout.py(shownValue(steps->counts[i], layout.y.scale));
                // The bar's outline and its middle.
                count.segment(x0, y, x1, y);
                count.segment(x0, y, x0, base);
                count.segment(x1, y, x1, base);
                // Catches a box inside a wide bar that touches none of its sides: for a bar from
                // 100 to 200 the line runs at 150.
                count.segment(0.5 * (x0 + x1), y, 0.5 * (x0 + x1), base);
            }
        }
    }
    return covered;
}

}  // namespace tessan::cli
