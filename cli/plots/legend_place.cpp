#include "cli/plots/legend_place.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tessan::cli {

namespace {

bool inside(const Rect& box, double x, double y) {
    return x >= box.left && x <= box.right() && y >= box.top && y <= box.bottom();
}

// Whether the segment from (x0, y0) to (x1, y1) meets the box (Liang-Barsky clipping).
bool segmentMeets(const Rect& box, double x0, double y0, double x1, double y1) {
    double enter = 0, leave = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x0 - box.left, box.right() - x0, y0 - box.top, box.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) enter = std::max(enter, t);
        else leave = std::min(leave, t);
        if (enter > leave) return false;
    }
    return true;
}

// Device points of (x, y) in ascending x, NaN where a value cannot be shown.
struct DevicePath {
    std::vector<double> x, y;
};

DevicePath devicePath(const PanelLayout& layout, const std::vector<double>& x, const std::vector<double>& y) {
    const size_t count = std::min(x.size(), y.size());
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
    DevicePath path;
    for (size_t i : order) {
        path.x.push_back(layout.px(shownValue(x[i], layout.x.scale)));
        path.y.push_back(layout.py(shownValue(y[i], layout.y.scale)));
    }
    return path;
}

int pathCovered(const Rect& box, const DevicePath& path) {
    int covered = 0;
    for (size_t i = 1; i < path.x.size(); ++i) {
        const bool shown = std::isfinite(path.x[i - 1] + path.y[i - 1] + path.x[i] + path.y[i]);
        covered += shown && segmentMeets(box, path.x[i - 1], path.y[i - 1], path.x[i], path.y[i]);
    }
    if (path.x.size() == 1) covered += inside(box, path.x[0], path.y[0]);
    return covered;
}

int pointsCovered(const Rect& box, const PanelLayout& layout, const PointSeries& points) {
    int covered = 0;
    const size_t count = std::min(points.x.size(), points.y.size());
    for (size_t i = 0; i < count; ++i) {
        const double x = layout.px(shownValue(points.x[i], layout.x.scale));
        const double y = layout.py(shownValue(points.y[i], layout.y.scale));
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        double low = y, high = y;
        if (i < points.yError.size()) {
            const ErrorBarEnds ends = errorBarEnds(layout.y, points.y[i], points.yError[i]);
            low = layout.py(ends.low);
            high = layout.py(ends.high);
        }
        covered += segmentMeets(box, x, low, x, high) || inside(box, x, y);
    }
    return covered;
}

}  // namespace

Rect legendSize(const std::vector<std::string>& labels) {
    double textWidth = 0;
    for (const std::string& label : labels) textWidth = std::max(textWidth, estimatedTextWidth(label, kLegendFontSize));
    return {0, 0, kLegendMarkWidth + textWidth + 10, kLegendRowHeight * static_cast<double>(labels.size()) + 8};
}

Rect legendBox(const PanelLayout& layout, Rect size, LegendPlace corner) {
    const bool right = corner == LegendPlace::TopRight || corner == LegendPlace::BottomRight;
    const bool top = corner == LegendPlace::TopRight || corner == LegendPlace::TopLeft;
    const Rect& frame = layout.frame;
    return {right ? frame.right() - size.width - kLegendInset : frame.left + kLegendInset,
            top ? frame.top + kLegendInset : frame.bottom() - size.height - kLegendInset, size.width, size.height};
}

int seriesCovered(const Panel& panel, const PanelLayout& layout, Rect box) {
    // A few points around the box: a curve that grazes it still reads as covered.
    box = {box.left - 3, box.top - 3, box.width + 6, box.height + 6};
    int covered = 0;
    for (const Series& series : panel.series) {
        if (const auto* line = std::get_if<LineSeries>(&series))
            covered += pathCovered(box, devicePath(layout, line->x, line->y));
        if (const auto* points = std::get_if<PointSeries>(&series)) covered += pointsCovered(box, layout, *points);
        if (const auto* band = std::get_if<BandSeries>(&series)) {
            const DevicePath low = devicePath(layout, band->x, band->low);
            const DevicePath high = devicePath(layout, band->x, band->high);
            covered += pathCovered(box, low) + pathCovered(box, high);
            // The area between: a vertical through each x.
            for (size_t i = 0; i < low.x.size() && i < high.x.size(); ++i)
                if (std::isfinite(low.x[i] + low.y[i] + high.y[i]))
                    covered += segmentMeets(box, low.x[i], low.y[i], low.x[i], high.y[i]);
        }
        if (const auto* steps = std::get_if<StepSeries>(&series)) {
            const double base = layout.y.scale == Scale::Linear ? layout.py(0.0) : layout.frame.bottom();
            for (size_t i = 0; i < steps->counts.size() && i + 1 < steps->edges.size(); ++i) {
                const double x0 = layout.px(shownValue(steps->edges[i], layout.x.scale));
                const double x1 = layout.px(shownValue(steps->edges[i + 1], layout.x.scale));
                const double y = layout.py(shownValue(steps->counts[i], layout.y.scale));
                if (!std::isfinite(x0 + x1 + y)) continue;
                const Rect bar{std::min(x0, x1), std::min(y, base), std::fabs(x1 - x0), std::fabs(base - y)};
                covered += bar.left <= box.right() && bar.right() >= box.left && bar.top <= box.bottom() &&
                           bar.bottom() >= box.top;
            }
        }
    }
    return covered;
}

}  // namespace tessan::cli
