// A figure described apart from how it is drawn: a grid of panels, each with its own
// axes and series. The renderer (cli/plots/figure_renderer.h) draws it as SVG, PDF or PNG.
//
//   Figure figure;
//   figure.rows = 4;
//   figure.columns = 2;
//   Panel& data = figure.add({0, 0, 3, 1});            // rows 0-2 of the first column
//   data.y.scale = Scale::Log10;
//   data.series.push_back(LineSeries{"model", q, r});
//   Panel& residual = figure.add({3, 0, 1, 1});
//   residual.shareXWithAbove = true;                   // one Q range, tick labels below
//   Panel& profile = figure.add({0, 1, 4, 1});
//
// Values that an axis cannot show (not finite, or not positive on a log axis) are left
// out; a line breaks there.
#ifndef TESSAN_CLI_PLOTS_FIGURE_H
#define TESSAN_CLI_PLOTS_FIGURE_H

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessan::cli {

enum class Scale { Linear, Log10 };

struct PanelAxis {
    std::string label;
    Scale scale = Scale::Linear;
    // Fixed ends; by default the axis covers every shown value of the panel's series
    // with a small margin.
    std::optional<double> min, max;
    // False: tick marks without their values, where a neighbouring panel shows them.
    bool tickLabels = true;
};

// A colour of the figure's palette by index; automatic when negative: lines, bands and
// histograms take the palette in turn, points are drawn in near-black.
using ColourIndex = int;
constexpr ColourIndex kAutomaticColour = -1;

struct LineSeries {
    std::string label;
    std::vector<double> x, y;  // drawn in ascending x
    ColourIndex colour = kAutomaticColour;
    bool dashed = false;
};

struct PointSeries {
    std::string label;
    std::vector<double> x, y;
    std::vector<double> yError;  // half-length of each error bar; empty: no bars
    ColourIndex colour = kAutomaticColour;
};

// The region between two curves over the same x, such as a confidence band.
struct BandSeries {
    std::string label;
    std::vector<double> x, low, high;
    ColourIndex colour = kAutomaticColour;
};

// A histogram: counts[i] over [edges[i], edges[i + 1]), drawn as steps.
struct StepSeries {
    std::string label;
    std::vector<double> edges;
    std::vector<double> counts;
    ColourIndex colour = kAutomaticColour;
    bool filled = true;
};

// Values on a regular grid of columns × rows cells spanning [xMin, xMax] × [yMin, yMax],
// row-major from the lowest y; drawn from white (0) to dark (the largest value). NaN
// cells stay empty. For the two-parameter panels of a corner plot.
struct DensitySeries {
    std::string label;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    int columns = 0, rows = 0;
    std::vector<double> values;
};

using Series = std::variant<LineSeries, PointSeries, BandSeries, StepSeries, DensitySeries>;

// Automatic: the corner of the plot area whose legend covers the least of the series,
// and where every corner would cover some, room made above them.
enum class LegendPlace { Automatic, TopRight, TopLeft, BottomRight, BottomLeft, None };

// Where a panel sits in the figure's grid, in cells.
struct GridPlace {
    int row = 0, column = 0;
    int rowSpan = 1, columnSpan = 1;
};

struct Panel {
    GridPlace place;
    std::string title;  // one line, or two split by '\n' in a smaller size
    PanelAxis x, y;
    // The x axis of the panel directly above (same column, its last row just above this
    // one's first): one range for both, tick labels only on the lower panel.
    bool shareXWithAbove = false;
    // The y axis, its ticks and its label on the right of the plot area.
    bool yAxisOnRight = false;
    LegendPlace legend = LegendPlace::Automatic;
    std::vector<Series> series;
};

struct Figure {
    std::string title;
    int rows = 1, columns = 1;
    double width = 820, height = 560;  // in points (1/72 inch); pixels in a PNG at scale 1
    // Panels a small gap apart, with the tick values and labels of the outer panels in
    // the figure's margins: every cell's plot area the same size, for grids whose rows
    // and columns share their axes (a corner plot).
    bool compact = false;
    std::vector<Panel> panels;

    Panel& add(GridPlace place) {
        panels.push_back({});
        panels.back().place = place;
        return panels.back();
    }
};

// The series label of any kind.
const std::string& seriesLabel(const Series& series);

// The series a legend lists, by index: those with a label, densities excepted.
std::vector<size_t> legendSeries(const Panel& panel);

// One sentence per series that has nothing its axes could show: no finite value,
// nothing but zeros, or no positive value on a log axis.
std::vector<std::string> figureWarnings(const Figure& figure);

}  // namespace tessan::cli

#endif
