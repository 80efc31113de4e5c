/*
 * Builds the plot as one SVG string, appended piece by piece. A first pass over the curves and
 * points fixes the axis ranges in a Frame, and the drawing functions then use that Frame to turn
 * values into pixels. On a log plot every y passes through shownY first, so ranges, ticks and
 * positions are all in log10 units. Later elements paint over earlier ones, which makes the order
 * of the append calls part of the result.
 */
#include "cli/plots/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "cli/plots/axis_ticks.h"

namespace tessan::cli {

namespace {

// Canvas and plot area, in SVG user units (pixels).
constexpr double kWidth = 820, kHeight = 560;
// SVG's y grows downwards, so kTop is the smaller number and larger values get smaller pixel
// coordinates.
constexpr double kLeft = 90, kRight = 790, kTop = 50, kBottom = 490;
const char* const kCurveColours[] = {"#1f5fa8", "#c8372d", "#2a8a3e", "#8a4fb0"};
constexpr const char* kPointColour = "#222222";

// Titles and labels are free text; a bare & or < in one of them would make the whole document
// malformed XML.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Two decimals keep the file short at a hundredth of a pixel. Meant for coordinates: the buffer
// holds 31 characters and snprintf cuts off anything longer.
std::string num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The value as the y axis shows it, NaN when it cannot be shown.
double shownY(double y, bool logY) {
    if (!std::isfinite(y)) return NAN;
    if (!logY) return y;
    // Zero and negative values have no logarithm and come back as NaN, which callers test with
    // isfinite; 0.001 becomes -3.
    return y > 0 ? std::log10(y) : NAN;
}

struct Frame {
    Axis x, y;
    double px(double value) const {
        return kLeft + (value - x.low) / (x.high - x.low) * (kRight - kLeft);
    }
    double py(double shown) const {
        return kBottom - (shown - y.low) / (y.high - y.low) * (kBottom - kTop);
    }
};

// Works with min starting at INFINITY and max at -INFINITY, so the first finite value sets both.
void widen(double value, double* min, double* max) {
    if (!std::isfinite(value)) return;
    *min = std::min(*min, value);
    *max = std::max(*max, value);
}

// Finds the ranges from what can be drawn: a point counts only if both its x and its shown y are
// finite. Of the error bars only the upper ends widen the y range; lower ends may fall outside it,
// and appendPoints cuts them at the bottom edge. If nothing can be shown, niceAxis receives
// INFINITY as the low end and -INFINITY as the high end.
Frame frameFor(const Plot& plot) {
    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
    auto add = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(shownY(y, plot.logY))) return;
        widen(x, &xMin, &xMax);
        widen(shownY(y, plot.logY), &yMin, &yMax);
    };
    for (const PlotCurve& curve : plot.curves) {
        for (size_t i = 0; i < curve.x.size(); ++i) add(curve.x[i], curve.y[i]);
    }
    for (const PlotPoints& points : plot.points) {
        for (size_t i = 0; i < points.x.size(); ++i) {
            add(points.x[i], points.y[i]);
            // Without the check on y, a point left out of a log plot could still stretch the axis:
            // y = -1 with an error of 3 would add the upper end 2.
            if (!points.yError.empty() && std::isfinite(shownY(points.y[i], plot.logY))) {
                widen(shownY(points.y[i] + points.yError[i], plot.logY), &yMin, &yMax);
            }
        }
    }
    return {niceAxis(xMin, xMax, 8), niceAxis(yMin, yMax, 7)};
}

// Draws the grid first so that the frame and ticks lie over it. The y ticks are already in shown
// units and go to py directly, without shownY; on a log plot the labels are therefore made from
// log10 values.
void appendAxes(const Plot& plot, const Frame& frame, std::string* svg) {
    *svg += "<g class=\"grid\" stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
    for (double tick : frame.x.ticks) {
        *svg += "<line x1=\"" + num(frame.px(tick)) + "\" y1=\"" + num(kTop) + "\" x2=\"" +
                num(frame.px(tick)) + "\" y2=\"" + num(kBottom) + "\"/>\n";
    }
    for (double tick : frame.y.ticks) {
        *svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(frame.py(tick)) + "\" x2=\"" +
                num(kRight) + "\" y2=\"" + num(frame.py(tick)) + "\"/>\n";
    }
    *svg += "</g>\n<rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" +
            num(kRight - kLeft) + "\" height=\"" + num(kBottom - kTop) +
            "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"/>\n";
    *svg += "<g class=\"x-ticks\" font-size=\"13\" text-anchor=\"middle\">\n";
    for (double tick : frame.x.ticks) {
        std::string x = num(frame.px(tick));
        *svg += "<line x1=\"" + x + "\" y1=\"" + num(kBottom) + "\" x2=\"" + x + "\" y2=\"" +
                num(kBottom + 6) + "\" stroke=\"#333333\"/>\n<text x=\"" + x + "\" y=\"" +
                num(kBottom + 22) + "\">" + tickLabel(tick, frame.x.step) + "</text>\n";
    }
    *svg += "</g>\n<g class=\"y-ticks\" font-size=\"13\" text-anchor=\"end\">\n";
    for (double tick : frame.y.ticks) {
        std::string y = num(frame.py(tick));
        *svg += "<line x1=\"" + num(kLeft - 6) + "\" y1=\"" + y + "\" x2=\"" + num(kLeft) +
                "\" y2=\"" + y + "\" stroke=\"#333333\"/>\n<text x=\"" + num(kLeft - 10) +
                "\" y=\"" + num(frame.py(tick) + 4.5) + "\">" + tickLabel(tick, frame.y.step) +
                "</text>\n";
    }
    *svg += "</g>\n";
    *svg += "<text class=\"x-label\" x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" +
            num(kBottom + 52) + "\" font-size=\"15\" text-anchor=\"middle\">" +
            escaped(plot.xLabel) + "</text>\n";
    double yMiddle = (kTop + kBottom) / 2;
    *svg += "<text class=\"y-label\" x=\"24\" y=\"" + num(yMiddle) +
            "\" font-size=\"15\" text-anchor=\"middle\" transform=\"rotate(-90 24 " + num(yMiddle) +
            ")\">" + escaped(plot.yLabel) + "</text>\n";
    *svg += "<text class=\"title\" x=\"" + num((kLeft + kRight) / 2) +
            "\" y=\"30\" font-size=\"16\" text-anchor=\"middle\">" + escaped(plot.title) +
            "</text>\n";
}

// One path through the shown points in ascending x, broken where a point cannot be shown.
void appendCurve(const PlotCurve& curve, const char* colour, const Frame& frame, bool logY,
                 std::string* svg) {
    // Sorts indices instead of the points, so the caller's curve stays untouched and x and y stay
    // paired. The stable sort keeps points with equal x in their given order.
    std::vector<size_t> order(curve.x.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return curve.x[a] < curve.x[b]; });
    std::string d;
    bool drawing = false;
    for (size_t i : order) {
        double y = shownY(curve.y[i], logY);
        if (!std::isfinite(y) || !std::isfinite(curve.x[i])) {
            drawing = false;
            continue;
        }
        // A move starts the path and follows each gap; otherwise a line continues it. Four points
        // with the second not showable give "M L"-style commands in the order M, M, L, so no line
        // bridges the gap.
        d += (drawing ? " L" : (d.empty() ? "M" : " M")) + num(frame.px(curve.x[i])) + " " +
             num(frame.py(y));
        drawing = true;
    }
    *svg += "<path class=\"curve\" d=\"" + d + "\" fill=\"none\" stroke=\"" + colour +
            "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n";
}

void appendPoints(const PlotPoints& points, const Frame& frame, bool logY, std::string* svg) {
    *svg += "<g class=\"points\" fill=\"" + std::string(kPointColour) + "\" stroke=\"" +
            kPointColour + "\" stroke-width=\"1\">\n";
    for (size_t i = 0; i < points.x.size(); ++i) {
        double y = shownY(points.y[i], logY);
        if (!std::isfinite(y) || !std::isfinite(points.x[i])) continue;
        std::string x = num(frame.px(points.x[i]));
        if (!points.yError.empty()) {
            // On a log plot y = 1e-5 with an error of 2e-5 has a negative lower end, which shownY
            // turns into NaN; the bar then runs to kBottom. A finite end below the axis range has
            // a pixel value above kBottom, and min brings it back to the edge.
            double low = shownY(points.y[i] - points.yError[i], logY);
            double high = shownY(points.y[i] + points.yError[i], logY);
            double lowPixel = std::isfinite(low) ? std::min(frame.py(low), kBottom) : kBottom;
            *svg += "<line class=\"error-bar\" x1=\"" + x + "\" y1=\"" + num(lowPixel) +
                    "\" x2=\"" + x + "\" y2=\"" + num(frame.py(high)) + "\"/>\n";
        }
        *svg += "<circle cx=\"" + x + "\" cy=\"" + num(frame.py(y)) + "\" r=\"2.5\"/>\n";
    }
    *svg += "</g>\n";
}

// Lists the curves first and the points after them, in a box 10 pixels inside the top right corner
// of the plot area: x = 790 - 200 - 10 = 580, y = 60. The curve colours use the same index modulo
// 4 as renderSvgPlot; change both together or the legend stops matching the lines.
void appendLegend(const Plot& plot, std::string* svg) {
    size_t entries = plot.curves.size() + plot.points.size();
    if (entries == 0) return;
    double width = 200, rowHeight = 20, x = kRight - width - 10, y = kTop + 10;
    *svg += "<g class=\"legend\" font-size=\"13\">\n<rect x=\"" + num(x) + "\" y=\"" + num(y) +
            "\" width=\"" + num(width) + "\" height=\"" + num(rowHeight * entries + 8) +
            "\" fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#bbbbbb\"/>\n";
    for (size_t i = 0; i < entries; ++i) {
        // The middle of the row: 74 for the first entry, 94 for the second. Text sits 4.5 lower
        // because SVG places it by its baseline.
        double rowY = y + 4 + rowHeight * (i + 0.5);
        if (i < plot.curves.size()) {
            *svg += "<line x1=\"" + num(x + 8) + "\" y1=\"" + num(rowY) + "\" x2=\"" + num(x + 36) +
                    "\" y2=\"" + num(rowY) + "\" stroke=\"" + kCurveColours[i % 4] +
                    "\" stroke-width=\"2\"/>\n";
        } else {
            *svg += "<circle cx=\"" + num(x + 22) + "\" cy=\"" + num(rowY) +
                    "\" r=\"2.5\" fill=\"" + kPointColour + "\"/>\n";
        }
        // Indices past the curves continue into the points, hence the subtraction.
        const std::string& label = i < plot.curves.size()
                                       ? plot.curves[i].label
                                       : plot.points[i - plot.curves.size()].label;
        *svg += "<text x=\"" + num(x + 44) + "\" y=\"" + num(rowY + 4.5) + "\">" + escaped(label) +
                "</text>\n";
    }
    *svg += "</g>\n";
}

}  // namespace

std::string renderSvgPlot(const Plot& plot) {
    Frame frame = frameFor(plot);
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        num(kWidth) + "\" height=\"" + num(kHeight) + "\" viewBox=\"0 0 " + num(kWidth) + " " +
        num(kHeight) +
        "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        "<defs><clipPath id=\"plot-area\"><rect x=\"" +
        num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(kRight - kLeft) + "\" height=\"" +
        num(kBottom - kTop) + "\"/></clipPath></defs>\n";
    // The axes stay outside the clipped group, since tick labels and titles lie beyond the plot
    // area and would be cut away.
    appendAxes(plot, frame, &svg);
    svg += "<g clip-path=\"url(#plot-area)\">\n";
    // Points come before the curves, so a model line stays visible across dense data.
    for (const PlotPoints& points : plot.points) appendPoints(points, frame, plot.logY, &svg);
    for (size_t i = 0; i < plot.curves.size(); ++i) {
        appendCurve(plot.curves[i], kCurveColours[i % 4], frame, plot.logY, &svg);
    }
    svg += "</g>\n";
    // Comes last so that its nearly opaque box covers the data behind it.
    appendLegend(plot, &svg);
    svg += "</svg>\n";
    return svg;
}

}  // namespace tessan::cli
