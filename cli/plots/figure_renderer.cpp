/*
 * Turns a Figure into the bytes of an SVG, PDF or PNG file. renderFigure opens a cairo surface for
 * the format and hands it to drawFigure, which paints the background and title, gets one
 * PanelLayout per panel from layoutFigure and calls drawPanel for each. drawPanel draws the axes,
 * then the series clipped to the plot area, then the legend. The series drawers pass values
 * through shownValue and then px or py to reach figure points, and return whether they had
 * anything to show. The helpers share one cairo context, whose colour, line width, font and dash
 * persist between calls, so each sets what it depends on.
 */
#include "cli/plots/figure_renderer.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_set>

#include "cli/plots/figure_layout.h"
#include "cli/plots/legend_place.h"
#include "cli/plots/png_writer.h"
#include "cli/plots/thinning.h"

namespace tessan::cli {

namespace {

// Red, green and blue, each from 0 to 1 as cairo takes them.
struct Colour {
    double r, g, b;
};

constexpr Colour kPalette[] = {{0.122, 0.373, 0.659}, {0.784, 0.216, 0.176},
                               {0.165, 0.541, 0.243}, {0.541, 0.310, 0.690},
                               {0.816, 0.541, 0.118}, {0.106, 0.604, 0.627},
                               {0.478, 0.322, 0.188}, {0.816, 0.314, 0.541}};
constexpr Colour kInk = {0.133, 0.133, 0.133};
constexpr Colour kGrid = {0.89, 0.89, 0.89};
constexpr Colour kFrame = {0.2, 0.2, 0.2};
// Pixels per point of a PNG: a figure of 1000 by 600 becomes 2000 by 1200 pixels. PixelKey's
// rounding to half points matches one such pixel, so the two belong together.
constexpr double kPngScale = 2;
// Width of the columns a curve is thinned to, in points: finer than any pixel of a PNG.
constexpr double kThinningColumn = 0.25;
// Shared by drawPoints and drawLegend, so that the legend's mark is as large as the points it
// stands for.
constexpr double kPointRadius = 2.5;
// fitTitle measures with this face and drawText draws with it; if they differed, a title measured
// to fit could still overrun its room.
const char kFont[] = "DejaVu Sans";

void setColour(cairo_t* cr, Colour colour, double alpha = 1.0) {
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
}

// Text placed by an anchor: x at its left (0), middle (0.5) or right (1), y at the
// baseline of a line of that size.
void drawText(cairo_t* cr, const std::string& text, double size, double x, double y,
              double anchor, Colour colour = kInk) {
    if (text.empty()) return;
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    setColour(cr, colour);
    // The advance is measured at the size set above, so the font must be chosen before the extents
    // are read. With x = 100, an advance of 40 and anchor 0.5 the text starts at 80.
    cairo_move_to(cr, x - anchor * extents.x_advance, y);
    cairo_show_text(cr, text.c_str());
}

// Chooses palette colours: automatic ones in turn for everything but points.
class ColourPicker {
public:
    // A requested index wraps round the eight palette entries, so 9 gives entry 1; a negative one
    // asks for an automatic colour. An automatic line, points and another line get entry 0, ink
    // and entry 1: neither points nor requested colours advance the turn.
    Colour pick(ColourIndex requested, bool points) {
        if (requested >= 0) return kPalette[static_cast<size_t>(requested) % std::size(kPalette)];
        if (points) return kInk;
        return kPalette[next_++ % std::size(kPalette)];
    }

private:
    // How many automatic palette colours were handed out so far. drawPanel makes a new picker for
    // each panel, so the turn starts again there.
    size_t next_ = 0;
};

// Runs of consecutive shown points of (x, y) in ascending x, in device units, each
// thinned to what the plot area's columns can show.
std::vector<std::vector<DevicePoint>> shownRuns(const PanelLayout& layout,
                                                const std::vector<double>& x,
                                                const std::vector<double>& y) {
    std::vector<std::vector<DevicePoint>> runs;
    // Values past the end of the shorter vector are ignored.
    size_t count = std::min(x.size(), y.size());
    // One thinner serves all the runs: finish() hands over the run gathered so far, and the next
    // add() begins another.
    PolylineThinner thinner(kThinningColumn);
    bool inRun = false;
    // Adds point i to the current run. A point that cannot be shown, such as a NaN, ends the run,
    // so the curve has a gap there instead of a line across it. Points 0 to 4 and 6 to 9 around an
    // unshowable point 5 make two runs.
    auto take = [&](size_t i) {
        double sx = shownValue(x[i], layout.x.scale), sy = shownValue(y[i], layout.y.scale);
        if (!std::isfinite(sx) || !std::isfinite(sy)) {
            // Several unshowable points in a row end just one run, so no empty run is stored.
            if (inRun) runs.push_back(thinner.finish());
            inRun = false;
            return;
        }
        thinner.add({layout.px(sx), layout.py(sy)});
        inRun = true;
    };
    // Data already in order skip the index vector and the sort, which matters for curves of
    // millions of points.
    if (std::is_sorted(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count))) {
        for (size_t i = 0; i < count; ++i) take(i);
    } else {
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), size_t{0});
        // Sorting indices leaves the caller's vectors alone and keeps each y with its x. The
        // stable sort keeps points of equal x in their given order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
        for (size_t i : order) take(i);
    }
    // The last run has no unshowable point after it to end it.
    if (inRun) runs.push_back(thinner.finish());
    return runs;
}

// Adds a run to the current path without stroking it. With startNew false the first point is
// joined by a line to where the path stands, which is how drawBand links its two edges.
void tracePolyline(cairo_t* cr, const std::vector<DevicePoint>& run, bool startNew) {
    for (size_t i = 0; i < run.size(); ++i) {
        if (i == 0 && startNew) {
            cairo_move_to(cr, run[i].x, run[i].y);
        } else {
            cairo_line_to(cr, run[i].x, run[i].y);
        }
    }
}

bool drawLine(cairo_t* cr, const PanelLayout& layout, const LineSeries& line, Colour colour) {
    // The runs are gathered into one path and stroked together; each begins with a move, so the
    // gaps between them stay open.
    auto runs = shownRuns(layout, line.x, line.y);
    for (const auto& run : runs) {
        tracePolyline(cr, run, true);
        // A single shown point still shows.
        if (run.size() == 1) cairo_line_to(cr, run[0].x + 0.01, run[0].y);
    }
    setColour(cr, colour);
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The round cap is what makes the tiny segment of a lone point visible, as a dot as wide as
    // the line.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double dash[] = {6, 4};
    // A dash count of 0 means a solid line; 2 takes both lengths, 6 points on and 4 off.
    cairo_set_dash(cr, dash, line.dashed ? 2 : 0, 0);
    cairo_stroke(cr);
    // The dash stays in the context after a stroke, so without this reset later outlines and error
    // bars would come out dashed.
    cairo_set_dash(cr, nullptr, 0, 0);
    return !runs.empty();
}

bool drawBand(cairo_t* cr, const PanelLayout& layout, const BandSeries& band, Colour colour) {
    // The two edges are cut into runs separately and paired by index below, so run r of one must
    // belong with run r of the other.
    auto lows = shownRuns(layout, band.x, band.low);
    auto highs = shownRuns(layout, band.x, band.high);
    if (lows.size() != highs.size()) {
        // Gaps in one curve only: draw the band where both are shown.
        std::vector<double> low = band.low, high = band.high;
        for (size_t i = 0; i < std::min(low.size(), high.size()); ++i) {
            bool shown = std::isfinite(shownValue(low[i], layout.y.scale)) &&
                         std::isfinite(shownValue(high[i], layout.y.scale));
            // A gap in either curve becomes a gap in both, so that the runs are cut at the same
            // places. If only low lacks point 5 of 10, lows has two runs and highs one; after this
            // both have two.
            if (!shown) low[i] = high[i] = NAN;
        }
        lows = shownRuns(layout, band.x, low);
        highs = shownRuns(layout, band.x, high);
    }
    for (size_t r = 0; r < lows.size() && r < highs.size(); ++r) {
        tracePolyline(cr, lows[r], true);
        // Along the low edge in ascending x, then back along the high edge in descending x, so the
        // closed path runs round the band. Following both edges in the same direction would make
        // the outline cross itself.
        std::vector<DevicePoint> back(highs[r].rbegin(), highs[r].rend());
        tracePolyline(cr, back, false);
        cairo_close_path(cr);
    }
    // Mostly transparent, so the grid and overlapping bands show through.
    setColour(cr, colour, 0.28);
    cairo_fill(cr);
    return !lows.empty();
}

bool drawSteps(cairo_t* cr, const PanelLayout& layout, const StepSeries& steps, Colour colour) {
    // Bars stand on zero where the axis is linear. A log axis has no zero, so there they stand on
    // the bottom of the plot area.
    double base = layout.y.scale == Scale::Linear ? layout.py(0.0) : layout.frame.bottom();
    // Device y grows downwards, so the smaller value is the higher place: when zero lies below the
    // shown range, the bars end at the frame's bottom.
    base = std::min(base, layout.frame.bottom());
    bool drawn = false;
    // Bar i spans edges i and i + 1, so n counts need n + 1 edges; counts without a right edge are
    // left out.
    for (size_t i = 0; i < steps.counts.size() && i + 1 < steps.edges.size(); ++i) {
        double x0 = shownValue(steps.edges[i], layout.x.scale);
        double x1 = shownValue(steps.edges[i + 1], layout.x.scale);
        double y = shownValue(steps.counts[i], layout.y.scale);
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y)) continue;
        // The rectangle starts at the count's height and reaches to the base. With the count at
        // device y 120 and the base at 300 it is 180 high.
        cairo_rectangle(cr, layout.px(x0), layout.py(y), layout.px(x1) - layout.px(x0),
                        base - layout.py(y));
        drawn = true;
    }
    if (steps.filled) {
        setColour(cr, colour, 0.35);
        // Keeps the path, which the stroke below needs for the outlines.
        cairo_fill_preserve(cr);
    }
    setColour(cr, colour);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return drawn;
}

// Pixels of an error bar or a point that another point already covers are not drawn again.
struct PixelKey {
    std::unordered_set<uint64_t> seen;
    bool firstTime(double x, double y, double low, double high) {
        // 100.2 becomes cell 200 and 100.3 cell 201. The mask keeps 16 bits, negative values
        // included, so that four cells fit side by side in the 64-bit key.
        auto cell = [](double v) { return static_cast<uint64_t>(std::llround(v * 2)) & 0xffff; };
        uint64_t key = cell(x) | cell(y) << 16 | cell(low) << 32 | cell(high) << 48;
        // insert reports whether the key was new.
        return seen.insert(key).second;
    }
};

bool drawPoints(cairo_t* cr, const PanelLayout& layout, const PointSeries& points, Colour colour) {
    PixelKey pixels;
    size_t count = std::min(points.x.size(), points.y.size());
    // Bars need an error for every point; with fewer errors than points the whole series is drawn
    // without bars.
    bool bars = points.yError.size() >= count && !points.yError.empty();
    bool drawn = false;
    setColour(cr, colour);
    cairo_set_line_width(cr, 1);
    for (size_t i = 0; i < count; ++i) {
        double sx = shownValue(points.x[i], layout.x.scale);
        double sy = shownValue(points.y[i], layout.y.scale);
        if (!std::isfinite(sx) || !std::isfinite(sy)) continue;
        double x = layout.px(sx), y = layout.py(sy), low = y, high = y;
        if (bars) {
            const ErrorBarEnds ends = errorBarEnds(layout.y, points.y[i], points.yError[i]);
            low = layout.py(ends.low);
            high = layout.py(ends.high);
        }
        // Set before the check for repeats, because a point hidden under an equal one still counts
        // as shown.
        drawn = true;
        if (!pixels.firstTime(x, y, low, high)) continue;
        // Without a bar low and high are both y, and there is nothing to stroke.
        if (bars && low != high) {
            cairo_move_to(cr, x, low);
            cairo_line_to(cr, x, high);
            cairo_stroke(cr);
        }
        cairo_arc(cr, x, y, kPointRadius, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    return drawn;
}

// Blends linearly between four stops from white to dark blue, with t from 0 to 1 covering three
// equal stretches. For t = 0.5 the scaled value is 1.5, so i = 1 and f = 0.5, halfway between the
// second and third stops.
Colour densityColour(double t) {
    constexpr Colour kStops[] = {{1, 1, 1}, {0.62, 0.79, 0.88}, {0.19, 0.51, 0.74},
                                 {0.03, 0.19, 0.42}};
    t = std::clamp(t, 0.0, 1.0) * 3;
    // t = 1 scales to 3, which would make i + 1 point past the last stop; held at 2, it gives f =
    // 1 and so the last stop itself.
    size_t i = std::min<size_t>(2, static_cast<size_t>(t));
    double f = t - static_cast<double>(i);
    return {kStops[i].r + f * (kStops[i + 1].r - kStops[i].r),
            kStops[i].g + f * (kStops[i + 1].g - kStops[i].g),
            kStops[i].b + f * (kStops[i + 1].b - kStops[i].b)};
}

bool drawDensity(cairo_t* cr, const PanelLayout& layout, const DensitySeries& density) {
    // The grid must hold exactly columns times rows values, stored row by row; anything else is
    // not drawn, as the loops below index by that product.
    if (density.columns <= 0 || density.rows <= 0 ||
        density.values.size() != static_cast<size_t>(density.columns) * density.rows) {
        return false;
    }
    double largest = 0;
    for (double value : density.values)
        if (std::isfinite(value)) largest = std::max(largest, value);
    // With no finite value above zero there is no scale to divide by, and the map counts as
    // showing nothing.
    if (!(largest > 0)) return false;
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, density.columns, density.rows);
    // cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards,
    // so that it sees the changes.
    cairo_surface_flush(image);
    unsigned char* pixels = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < density.rows; ++row) {
        // Image rows run downwards, grid rows upwards.
        auto* line = reinterpret_cast<uint32_t*>(pixels + (density.rows - 1 - row) * stride);
        for (int column = 0; column < density.columns; ++column) {
            double value = density.values[static_cast<size_t>(row) * density.columns + column];
            if (!std::isfinite(value)) {
                // Fully transparent, so a cell without a value lets the grid lines show through.
                line[column] = 0;
                continue;
            }
            Colour c = densityColour(value / largest);
            // One 32-bit pixel with alpha in the top byte, then red, green and blue. Full alpha
            // means the premultiplied colours that ARGB32 expects equal the plain ones.
            line[column] = 0xff000000u | static_cast<uint32_t>(c.r * 255) << 16 |
                           static_cast<uint32_t>(c.g * 255) << 8 | static_cast<uint32_t>(c.b * 255);
        }
    }
    cairo_surface_mark_dirty(image);
    double left = layout.px(shownValue(density.xMin, layout.x.scale));
    double right = layout.px(shownValue(density.xMax, layout.x.scale));
    double top = layout.py(shownValue(density.yMax, layout.y.scale));
    double bottom = layout.py(shownValue(density.yMin, layout.y.scale));
    // An end that a log axis cannot show gives no position. A width or height of zero would give
    // cairo_scale a matrix without inverse, which puts the context in an error state and fails the
    // whole figure.
    bool drawn = std::isfinite(left) && std::isfinite(right) && std::isfinite(top) &&
                 std::isfinite(bottom) && right != left && bottom != top;
    if (drawn) {
        cairo_save(cr);
        cairo_translate(cr, left, top);
        // One image pixel becomes one grid cell: 100 columns over 300 points are 3 points wide
        // each.
        cairo_scale(cr, (right - left) / density.columns, (bottom - top) / density.rows);
        cairo_set_source_surface(cr, image, 0, 0);
        // Keeps the cells as sharp rectangles; a smoothing filter would blend neighbours when the
        // image is enlarged.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        // Undoes the translation and scaling, which would otherwise move everything drawn later.
        cairo_restore(cr);
    }
    cairo_surface_destroy(image);
    return drawn;
}

// A title wider than its room is set smaller, down to a size still readable, then cut.
struct FittedTitle {
    std::string text;
    double size;
};
// Returns the text and size to pass to drawText. A title 325 wide at size 13 in a room of 300 is
// set at 12; one 500 wide would need 7.8, so it is set at 10 and then shortened.
FittedTitle fitTitle(cairo_t* cr, std::string title, double size, double room) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, title.c_str(), &extents);
    if (extents.x_advance > room) size = std::max(10.0, size * room / extents.x_advance);
    cairo_set_font_size(cr, size);
    // The width is measured again at the new size, since the lower limit of 10 may leave the title
    // too wide.
    cairo_text_extents(cr, title.c_str(), &extents);
    const std::string ellipsis = "\u2026";
    bool cut = false;
    while (extents.x_advance > room && !title.empty()) {
        // Drop one UTF-8 character: its continuation bytes, then its first byte.
        while (!title.empty() && (static_cast<unsigned char>(title.back()) & 0xc0) == 0x80)
            title.pop_back();
        if (!title.empty()) title.pop_back();
        cut = true;
        // Measured with the ellipsis, so that the finished title fits and not just the part kept.
        cairo_text_extents(cr, (title + ellipsis).c_str(), &extents);
    }
    if (cut) title += ellipsis;
    return {title, size};
}

void drawAxes(cairo_t* cr, const Panel& panel, const PanelLayout& layout) {
    const Rect& frame = layout.frame;
    setColour(cr, kGrid);
    cairo_set_line_width(cr, 1);
    // Ticks are already in shown units, so they go straight to px and py without shownValue. The
    // grid is stroked first, leaving the frame on top.
    for (double tick : layout.x.ticks) {
        cairo_move_to(cr, layout.px(tick), frame.top);
        cairo_line_to(cr, layout.px(tick), frame.bottom());
    }
    for (double tick : layout.y.ticks) {
        cairo_move_to(cr, frame.left, layout.py(tick));
        cairo_line_to(cr, frame.right(), layout.py(tick));
    }
    cairo_stroke(cr);
    setColour(cr, kFrame);
    cairo_rectangle(cr, frame.left, frame.top, frame.width, frame.height);
    for (double tick : layout.x.ticks) {
        cairo_move_to(cr, layout.px(tick), frame.bottom());
        cairo_line_to(cr, layout.px(tick), frame.bottom() + 5);
    }
    // Tick marks and values sit on the side that carries the y axis; outwards is the sign that
    // leads away from the plot area.
    const double yTickFrom = layout.yOnRight ? frame.right() : frame.left;
    const double outwards = layout.yOnRight ? 1 : -1;
    for (double tick : layout.y.ticks) {
        cairo_move_to(cr, yTickFrom + 5 * outwards, layout.py(tick));
        cairo_line_to(cr, yTickFrom, layout.py(tick));
    }
    cairo_stroke(cr);
    if (layout.x.labelled) {
        for (size_t i = 0; i < layout.x.ticks.size(); ++i)
            drawText(cr, layout.x.tickLabels[i], kTickLabelSize, layout.px(layout.x.ticks[i]),
                     frame.bottom() + 19, 0.5);
        drawText(cr, layout.x.label, kAxisLabelSize, frame.left + frame.width / 2, frame.bottom() + 40, 0.5);
    }
    if (layout.y.labelled) {
        // Labels are paired with ticks by index, so there must be at least as many labels as
        // ticks. On the left they are anchored at their right end and on the right at their left
        // end, so they line up along the axis; the 4 lowers the baseline to centre the digits on
        // the tick.
        for (size_t i = 0; i < layout.y.ticks.size(); ++i)
            drawText(cr, layout.y.tickLabels[i], kTickLabelSize, yTickFrom + kTickLabelGap * outwards,
                     layout.py(layout.y.ticks[i]) + 4, layout.yOnRight ? 0.0 : 1.0);
        cairo_save(cr);
        cairo_translate(cr, layout.yLabelBaseline, frame.top + frame.height / 2);
        // A quarter turn makes the text read upwards, centred on the origin just moved to the
        // middle of the axis. The restore puts the panel title back in upright coordinates.
        cairo_rotate(cr, -M_PI / 2);
        drawText(cr, layout.y.label, kAxisLabelSize, 0, 0, 0.5);
        cairo_restore(cr);
    }
    // A panel's title stays above its own plot area, in one line or two.
    const size_t newline = panel.title.find('\n');
    // Two lines are set smaller and fitted separately, at 15 and 4 points above the frame, so both
    // stay within the kCompactGap of 24 between panels.
    if (newline == std::string::npos) {
        const FittedTitle title = fitTitle(cr, panel.title, 13, frame.width + 8);
        drawText(cr, title.text, title.size, frame.left + frame.width / 2, frame.top - 7, 0.5);
    } else {
        const FittedTitle first = fitTitle(cr, panel.title.substr(0, newline), 11, frame.width + 8);
        const FittedTitle second = fitTitle(cr, panel.title.substr(newline + 1), 11, frame.width + 8);
        drawText(cr, first.text, first.size, frame.left + frame.width / 2, frame.top - 15, 0.5);
        drawText(cr, second.text, second.size, frame.left + frame.width / 2, frame.top - 4, 0.5);
    }
}

struct LegendEntry {
    std::string label;
    Colour colour;
    enum { Line, Swatch, Point } mark;
    bool dashed = false;
};

void drawLegend(cairo_t* cr, const PanelLayout& layout, const std::vector<LegendEntry>& entries) {
    // The layout decides whether there is a legend; entries alone do not bring one up.
    if (entries.empty() || !layout.legend) return;
    const double x = layout.legend->left, y = layout.legend->top;
    cairo_rectangle(cr, x, y, layout.legend->width, layout.legend->height);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill_preserve(cr);
    setColour(cr, {0.73, 0.73, 0.73});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& entry = entries[i];
        // The 4 is half of the 8 that legendSize adds to the height of the rows, so the rows are
        // centred in the box. rowY is the middle of row i.
        double rowY = y + 4 + kLegendRowHeight * (static_cast<double>(i) + 0.5);
        setColour(cr, entry.colour);
        if (entry.mark == LegendEntry::Line) {
            double dash[] = {6, 4};
            cairo_set_dash(cr, dash, entry.dashed ? 2 : 0, 0);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, x + 8, rowY);
            cairo_line_to(cr, x + 36, rowY);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        } else if (entry.mark == LegendEntry::Swatch) {
            setColour(cr, entry.colour, 0.4);
            cairo_rectangle(cr, x + 12, rowY - 5, 20, 10);
            cairo_fill(cr);
        } else {
            cairo_arc(cr, x + 22, rowY, kPointRadius, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        // The label starts at kLegendMarkWidth, the room legendSize reserves for the mark; the
        // marks above must stay within it.
        drawText(cr, entry.label, kLegendFontSize, x + kLegendMarkWidth, rowY + 4, 0.0);
    }
}

void drawPanel(cairo_t* cr, const Panel& panel, const PanelLayout& layout) {
    drawAxes(cr, panel, layout);
    cairo_save(cr);
    // Values outside the axis ranges would otherwise be drawn over labels and neighbouring panels.
    // The axes are drawn before the clip because their ticks and labels lie outside the frame.
    cairo_rectangle(cr, layout.frame.left, layout.frame.top, layout.frame.width,
                    layout.frame.height);
    cairo_clip(cr);
    // Colours are handed out in the series' order; areas go under lines, lines over points.
    ColourPicker picker;
    std::vector<Colour> colours;
    std::vector<LegendEntry> legend;
    for (const Series& series : panel.series) {
        bool points = std::holds_alternative<PointSeries>(series);
        ColourIndex requested = std::visit(
            [](const auto& kind) -> ColourIndex {
                if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, DensitySeries>) {
                    // A density map has its own colour scale. Index 0 counts as a requested
                    // colour, so the map does not use up an automatic one.
                    return 0;
                } else {
                    return kind.colour;
                }
            },
            series);
        // One colour per series, at the same index as in panel.series; the layers and the legend
        // both look it up there, so drawing order does not change colours.
        colours.push_back(picker.pick(requested, points));
    }
    bool drawn = false;
    // Layer 0 holds density maps, bands and steps, layer 1 points and layer 2 lines. Within a
    // layer the series keep their order, later ones on top.
    for (int layer = 0; layer < 3; ++layer) {
        for (size_t s = 0; s < panel.series.size(); ++s) {
            const Series& series = panel.series[s];
            if (const auto* density = std::get_if<DensitySeries>(&series); density && layer == 0)
                drawn |= drawDensity(cr, layout, *density);
            if (const auto* band = std::get_if<BandSeries>(&series); band && layer == 0)
                drawn |= drawBand(cr, layout, *band, colours[s]);
            if (const auto* steps = std::get_if<StepSeries>(&series); steps && layer == 0)
                drawn |= drawSteps(cr, layout, *steps, colours[s]);
            if (const auto* points = std::get_if<PointSeries>(&series); points && layer == 1)
                drawn |= drawPoints(cr, layout, *points, colours[s]);
            if (const auto* line = std::get_if<LineSeries>(&series); line && layer == 2)
                drawn |= drawLine(cr, layout, *line, colours[s]);
        }
    }
    // Ends the clip before the legend and the message are drawn.
    cairo_restore(cr);
    for (size_t s : legendSeries(panel)) {
        const Series& series = panel.series[s];
        // Starts as a swatch, the mark for areas; lines and points replace it below.
        LegendEntry entry{seriesLabel(series), colours[s], LegendEntry::Swatch};
        if (const auto* line = std::get_if<LineSeries>(&series)) {
            entry.mark = LegendEntry::Line;
            entry.dashed = line->dashed;
        }
        if (std::holds_alternative<PointSeries>(series)) entry.mark = LegendEntry::Point;
        legend.push_back(entry);
    }
    drawLegend(cr, layout, legend);
    // A panel without series stays blank; the message is for series that had nothing to show.
    if (!drawn && !panel.series.empty()) {
        drawText(cr, "no values to show", 14, layout.frame.left + layout.frame.width / 2,
                 layout.frame.top + layout.frame.height / 2, 0.5, {0.5, 0.5, 0.5});
    }
}

// cairo's write callback for SVG and PDF; closure is the string in renderFigure. cairo may call it
// as late as cairo_surface_finish, so the string must live until then.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void drawTitle(cairo_t* cr, const Figure& figure) {
    if (figure.title.empty()) return;
    // Leaves 10 points free on each side of the figure.
    const FittedTitle title = fitTitle(cr, figure.title, 15, figure.width - 20);
    drawText(cr, title.text, title.size, figure.width / 2, 22, 0.5);
}

void drawFigure(cairo_t* cr, const Figure& figure) {
    // A new SVG or PDF page is transparent and a new RGB24 image black, so the white has to be
    // painted.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawTitle(cr, figure);
    std::vector<PanelLayout> layouts = layoutFigure(figure);
    // layouts[i] belongs to panels[i]; layoutFigure returns them in the same order.
    for (size_t i = 0; i < figure.panels.size(); ++i) drawPanel(cr, figure.panels[i], layouts[i]);
}

}  // namespace

// Fills *bytes only on success, so a failed call leaves the caller's string as it was.
bool renderFigure(const Figure& figure, PlotFormat format, std::string* bytes,
                  std::string* error) {
    std::string written;
    cairo_surface_t* surface = nullptr;
    switch (format) {
        case PlotFormat::Svg:
            surface = cairo_svg_surface_create_for_stream(appendBytes, &written, figure.width,
                                                          figure.height);
            break;
        case PlotFormat::Pdf:
            surface = cairo_pdf_surface_create_for_stream(appendBytes, &written, figure.width,
                                                          figure.height);
            break;
        case PlotFormat::Png:
            surface = cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(figure.width * kPngScale)),
                static_cast<int>(std::ceil(figure.height * kPngScale)));
            break;
    }
    // A failed surface creation returns a surface in an error state, not null. The context takes
    // over that state, and the status read after drawing reports it.
    cairo_t* cr = cairo_create(surface);
    // Lets the drawing code work in points for every format.
    if (format == PlotFormat::Png) cairo_scale(cr, kPngScale, kPngScale);
    drawFigure(cr, figure);
    // cairo keeps the first error and ignores later drawing calls, so one check after all the
    // drawing is enough.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    bool encoded = true;
    if (status == CAIRO_STATUS_SUCCESS && format == PlotFormat::Png) {
        // The pixels must be read after the flush and before the finish, which ends access to the
        // image's data.
        encoded = writePng(cairo_image_surface_get_data(surface),
                           cairo_image_surface_get_width(surface),
                           cairo_image_surface_get_height(surface),
                           cairo_image_surface_get_stride(surface), &written, error);
    }
    // SVG and PDF write out their remaining bytes here, through appendBytes. Only afterwards is
    // written complete, and only then does the surface's status cover failures in that last step.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = std::string("cannot draw the plot: ") + cairo_status_to_string(status);
        return false;
    }
    if (!encoded) return false;
    *bytes = std::move(written);
    return true;
}

}  // namespace tessan::cli
