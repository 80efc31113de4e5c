/*
 * Follows a plot from its numbers to its bytes: ticks and axis ranges first, then the placing of
 * panels, error bars and legends, the thinning of long curves, and at last the rendered SVG, PDF
 * or PNG. Tests build a figure from panels and series and mostly inspect the layout computed from
 * it, which can be checked without drawing. On a log axis, limits, ticks and positions are
 * exponents, not values, so 10^-6 appears as -6; the series themselves hold plain values. Device y
 * grows downwards, which sets the direction of comparisons between tops and bottoms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "cli/plots/angle_axis.h"
#include "cli/plots/axis_fit.h"
#include "cli/plots/axis_ticks.h"
#include "cli/plots/figure.h"
#include "cli/plots/figure_layout.h"
#include "cli/plots/figure_renderer.h"
#include "cli/plots/legend_place.h"
#include "cli/plots/thinning.h"

namespace {

using tessan::cli::Figure;
using tessan::cli::LineSeries;
using tessan::cli::Panel;
using tessan::cli::PointSeries;
using tessan::cli::Scale;

// In these cases the step is the range over the target, taken up to 1, 2 or 5 times a power of
// ten: 0.295 / 8 is about 0.037 and gives 0.05. The ends then move outwards to multiples of the
// step, so a maximum of 8.7e-8 with step 1 takes the axis to 1. A single value is given some
// width, and a NaN end falls back to 0 to 1.
TEST(CliAxisTicks, RoundStepsCoverTheRange) {
    const struct {
        double min, max;
        int target;
        double low, high, step;
    } cases[] = {
        {0.005, 0.3, 8, 0.0, 0.3, 0.05},    {-6.7, 8.7e-8, 7, -7.0, 1.0, 1.0},
        {-1.0, 0.03, 7, -1.0, 0.2, 0.2},    {2.0, 2.0, 4, 1.8, 2.2, 0.1},
        {0.0, 0.0, 4, -1.0, 1.0, 0.5},      {NAN, 1.0, 5, 0.0, 1.0, 0.2},
        {-12.3, -7.6, 7, -13.0, -7.0, 1.0},
    };
    for (const auto& c : cases) {
        tessan::cli::Axis axis = tessan::cli::niceAxis(c.min, c.max, c.target);
        EXPECT_NEAR(axis.low, c.low, 1e-12) << c.min << " " << c.max;
        EXPECT_NEAR(axis.high, c.high, 1e-12) << c.min << " " << c.max;
        EXPECT_NEAR(axis.step, c.step, 1e-15) << c.min << " " << c.max;
        ASSERT_FALSE(axis.ticks.empty());
        EXPECT_NEAR(axis.ticks.back(), axis.high, 1e-12);
    }
    // The step sets the number of decimals. Negative labels carry the true minus sign U+2212, not
    // a hyphen, and a value that rounds to zero shows no sign.
    EXPECT_EQ(tessan::cli::tickLabel(-2.0, 1.0), "\u22122");
    EXPECT_EQ(tessan::cli::tickLabel(0.05, 0.05), "0.05");
    EXPECT_EQ(tessan::cli::tickLabel(-1e-17, 0.1), "0.0");
    EXPECT_EQ(tessan::cli::tickLabel(0.30000000000000004, 0.1), "0.3");
    // Tiny and huge steps: a mantissa times a power of ten, not a run of zeros.
    EXPECT_EQ(tessan::cli::tickLabel(4e-7, 2e-7), "4\u00d710\u207b\u2077");
    EXPECT_EQ(tessan::cli::tickLabel(4.5e-7, 5e-8), "4.5\u00d710\u207b\u2077");
    // The power of ten comes from the value and the decimals from the step: a step of 2e-7 is 0.2
    // in units of 10^-6, so the mantissa needs one decimal and reads 1.0.
    EXPECT_EQ(tessan::cli::tickLabel(-1e-6, 2e-7), "\u22121.0\u00d710\u207b\u2076");
    EXPECT_EQ(tessan::cli::tickLabel(6.000000000000001e-7, 2e-7), "6\u00d710\u207b\u2077");
    EXPECT_EQ(tessan::cli::tickLabel(2e6, 1e6), "2\u00d710\u2076");
    // Against a step of 2e-7 this is rounding noise around the zero tick, so it must not get a
    // power of ten of its own.
    EXPECT_EQ(tessan::cli::tickLabel(1e-21, 2e-7), "0");
    EXPECT_EQ(tessan::cli::tickLabel(0.0002, 1e-4), "0.0002");
}

// Inputs and results are exponents. From -6.3 to -0.2 with a target of 3, seven decades are too
// many, so the step becomes 3 and the ends go to multiples of it, -9 and 0. A range without width
// is opened to one decade, and NaN gives -1 to 0.
TEST(CliAxisTicks, LogAxesRunInWholeDecades) {
    const struct {
        double min, max;  // exponents
        int target;
        double low, high, step;
    } cases[] = {
        {-6.3, 0.0, 7, -7, 0, 1},  {-6.3, -0.2, 3, -9, 0, 3},  // every third decade
        {-2.5, -2.2, 5, -3, -2, 1},                             // within one decade
        {-3.0, -3.0, 5, -3, -2, 1}, {NAN, 1, 5, -1, 0, 1},
    };
    for (const auto& c : cases) {
        tessan::cli::Axis axis = tessan::cli::decadeAxis(c.min, c.max, c.target);
        EXPECT_EQ(axis.low, c.low) << c.min << " " << c.max;
        EXPECT_EQ(axis.high, c.high) << c.min << " " << c.max;
        EXPECT_EQ(axis.step, c.step) << c.min << " " << c.max;
    }
    EXPECT_EQ(tessan::cli::decadeLabel(-12), "10\u207b\u00b9\u00b2");
    EXPECT_EQ(tessan::cli::decadeLabel(0), "10\u2070");
    EXPECT_EQ(tessan::cli::decadeLabel(3), "10\u00b3");
}

// Data and a fitted curve over a residual panel sharing its Q axis, a profile beside
// both: the figure the fitting commands draw.
Figure fitFigure() {
    // Places are row, column, rows spanned and columns spanned. The values include awkward ones on
    // purpose of the layout checks: the model's x is not sorted, its last value is 0, which has no
    // logarithm, and the bar at 2e-3 is longer than its value. Each reference returned by add is
    // used only before the next add, so nothing relies on it staying valid afterwards.
    Figure figure;
    figure.rows = 4;
    figure.columns = 2;
    Panel& data = figure.add({0, 0, 3, 1});
    data.y.scale = Scale::Log10;
    data.series.push_back(PointSeries{"data", {0.01, 0.1, 0.2}, {0.9, 2e-3, 1e-5}, {0.1, 3e-3, 1e-6}});
    data.series.push_back(LineSeries{"model", {0.3, 0.01, 0.1, 0.2}, {1e-6, 1.0, 1e-3, 0.0}});
    Panel& residual = figure.add({3, 0, 1, 1});
    residual.shareXWithAbove = true;
    residual.series.push_back(PointSeries{"", {0.01, 0.1}, {-1.5, 2.5}, {}});
    Panel& profile = figure.add({0, 1, 4, 1});
    profile.series.push_back(LineSeries{"SLD", {-20, 150}, {2.07, 6.36}});
    return figure;
}

TEST(CliFigureLayout, PanelsFillTheirCellsAndShareTheAxisAbove) {
    Figure figure = fitFigure();
    std::vector<tessan::cli::PanelLayout> layouts = tessan::cli::layoutFigure(figure);
    ASSERT_EQ(layouts.size(), 3u);
    const auto& data = layouts[0];
    const auto& residual = layouts[1];
    const auto& profile = layouts[2];

    // R from 1e-6 to 1 and the bar up to 5e-3: whole decades, with a little room beyond
    // values on the end ticks; R = 0 and the bar reaching below zero are left out.
    EXPECT_EQ(data.y.ticks.front(), -6);
    EXPECT_EQ(data.y.ticks.back(), 0);
    EXPECT_LT(data.y.low, -6);
    EXPECT_GT(data.y.low, -6.5);
    EXPECT_GT(data.y.high, 0);
    EXPECT_LT(data.y.high, 0.5);
    EXPECT_EQ(data.y.tickLabels.front(), "10\u207b\u2076");
    // One Q range for both panels although the residuals end at 0.1; labels below only.
    EXPECT_EQ(data.x.low, residual.x.low);
    EXPECT_EQ(data.x.high, residual.x.high);
    EXPECT_GE(data.x.high, 0.3);
    EXPECT_FALSE(data.x.labelled);
    EXPECT_TRUE(residual.x.labelled);
    EXPECT_EQ(data.frame.left, residual.frame.left);
    // So small a gap is possible only because the upper panel leaves out its x labels.
    EXPECT_LT(residual.frame.top - data.frame.bottom(), 15);
    // Three rows against one, and a profile over all four beside them.
    EXPECT_GT(data.frame.height, 2.5 * residual.frame.height);
    EXPECT_GT(profile.frame.left, data.frame.right());
    EXPECT_GT(profile.frame.bottom(), residual.frame.top);
    EXPECT_LT(profile.frame.top, data.frame.top + 1);
    EXPECT_LT(profile.x.low, -20 + 1e-9);

    // Larger values sit higher, that is at a smaller device y.
    EXPECT_LT(data.py(0.0), data.py(-3.0));
    EXPECT_LT(data.px(0.01), data.px(0.2));
}

// Each end is bracketed by two bounds, so the axis must reach past the value but only by a little.
// The expected label shows which kind of tick was chosen: powers of ten over several decades,
// plain numbers such as 0.004 or 1.02 when the range lies within one. A log axis may do with two
// ticks where a linear one needs three.
TEST(CliAxisFit, AxesFitTheValuesWithASmallMarginAndRoundTicks) {
    const struct {
        const char* name;
        double min, max;  // shown: exponents on a log axis
        Scale scale;
        double lowAbove, lowBelow, highAbove, highBelow;
        const char* someTick;  // a tick label the axis must carry
    } cases[] = {
        // Q of data that end at 0.25: up to 0.25 and a little, not the next tick at 0.3
        // or 0.4; from zero, as the first Q sits just above it.
        {"Q to 0.25", 0.008, 0.25, Scale::Linear, -1e-12, 1e-12, 0.25, 0.26, "0.2"},
        // The profile of a 550 Å film with 10 Å roughnesses: not -500 ... 1000.
        {"profile of a 550-angstrom film", -40, 590, Scale::Linear, -60, -40, 590, 610, "200"},
        {"SLD from zero", 0, 8.02, Scale::Linear, -0.3, -0.1, 8.02, 8.3, "8"},
        {"residuals", -3.7, 2.4, Scale::Linear, -3.9, -3.7, 2.4, 2.6, "\u22122"},
        // R from 10^-6 to 1: no decade above the data.
        {"R over six decades", -6.0, 0.0, Scale::Log10, -6.3, -6.0, 0.0, 0.3, "10\u207b\u00b3"},
        {"R within a decade", std::log10(2e-3), std::log10(8e-3), Scale::Log10, -2.72, -2.69, -2.09, -2.07,
         "0.004"},
        {"R near 1", 0.0, std::log10(1.05), Scale::Log10, -0.001, 0.0, 0.021, 0.023, "1.02"},
        {"a narrow posterior", 127.01, 127.03, Scale::Linear, 127.009, 127.01, 127.03, 127.031, "127.02"},
        {"one value", 2.0, 2.0, Scale::Linear, 1.79, 1.81, 2.19, 2.21, "2.0"},
        {"nothing shown", NAN, NAN, Scale::Linear, -0.04, -0.02, 1.02, 1.04, "0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tessan::cli::FittedAxis axis = tessan::cli::fitAxis(c.min, c.max, c.scale, 3);
        EXPECT_GE(axis.low, c.lowAbove);
        EXPECT_LE(axis.low, c.lowBelow);
        EXPECT_GE(axis.high, c.highAbove);
        EXPECT_LE(axis.high, c.highBelow);
        EXPECT_GE(axis.ticks.size(), c.scale == Scale::Linear ? 3u : 2u);
        for (double tick : axis.ticks) {
            EXPECT_GE(tick, axis.low - 1e-12);
            EXPECT_LE(tick, axis.high + 1e-12);
        }
        // The tick is looked up by its label, so this fails both when the tick is absent and when
        // its text is formatted differently.
        EXPECT_NE(std::find(axis.tickLabels.begin(), axis.tickLabels.end(), c.someTick), axis.tickLabels.end())
            << ::testing::PrintToString(axis.tickLabels);
    }
}

// Points near zero on a log axis, as a measured file's last bins: a bar whose lower end
// is at or below zero, or far below every value, must neither stretch the axis nor run
// beyond it.
TEST(CliFigureLayout, ErrorBarsReachingFarDownAreCutAtTheAxis) {
    Figure figure;
    Panel& panel = figure.add({});
    panel.y.scale = Scale::Log10;
    // The third bar ends at exactly 0. The fourth leaves 9.3e-5 × 1e-13, about 9e-18: positive, so
    // a check for zero alone would let it drag the axis down by many decades.
    const std::vector<double> r = {1.0, 2e-3, 9e-5, 9.3e-5}, dr = {0.04, 1e-4, 9e-5, 9.3e-5 * (1 - 1e-13)};
    panel.series.push_back(PointSeries{"data", {0.01, 0.05, 0.064, 0.067}, r, dr});
    const tessan::cli::PanelLayout layout = tessan::cli::layoutFigure(figure)[0];
    // The lowest value, 9e-5, is at -4.05, so the axis may not begin below about -4.8.
    EXPECT_GT(layout.y.low, std::log10(9e-5) - 0.75);  // not 10^-18
    EXPECT_LT(layout.y.high, 0.3);
    const struct {
        const char* name;
        size_t point;
        bool cutBelow;
    } cases[] = {{"whole bar near 1", 0, false}, {"whole bar", 1, false},
                 {"lower end at zero", 2, true}, {"lower end at 10^-18", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Value and uncertainty go in as plain numbers and the ends come back as exponents, ready
        // to compare with the axis limits.
        const tessan::cli::ErrorBarEnds ends = tessan::cli::errorBarEnds(layout.y, r[c.point], dr[c.point]);
        EXPECT_NEAR(ends.high, std::min(layout.y.high, std::log10(r[c.point] + dr[c.point])), 1e-12);
        if (c.cutBelow) {
            // Exact equality, because a cut bar ends on the axis limit itself, not at a computed
            // logarithm.
            EXPECT_EQ(ends.low, layout.y.low);
        } else {
            EXPECT_NEAR(ends.low, std::log10(r[c.point] - dr[c.point]), 1e-12);
        }
    }
}

// The legend's box against the drawn series: each line sampled finely in device units.
bool legendCoversALine(const Panel& panel, const tessan::cli::PanelLayout& layout) {
    const tessan::cli::Rect& box = *layout.legend;
    for (const tessan::cli::Series& series : panel.series) {
        const auto& line = std::get<LineSeries>(series);
        for (size_t i = 1; i < line.x.size(); ++i)
            for (int k = 0; k <= 100; ++k) {
                const double t = k / 100.0;
                const double x = layout.px(line.x[i - 1] + t * (line.x[i] - line.x[i - 1]));
                const double y = layout.py(tessan::cli::shownValue(
                    line.y[i - 1] + t * (line.y[i] - line.y[i - 1]), layout.y.scale));
                if (x >= box.left && x <= box.right() && y >= box.top && y <= box.bottom()) return true;
            }
    }
    return false;
}

// A curve falling from top left to bottom right leaves the top right free, so the automatic choice
// goes there. An explicit place is kept as asked, and only the automatic one is checked for
// covering a line.
TEST(CliFigureLayout, LegendsGoWhereTheyCoverNothing) {
    using tessan::cli::LegendPlace;
    const struct {
        const char* name;
        std::vector<LineSeries> lines;
        LegendPlace asked;
        bool left, top;  // where the box should be
    } cases[] = {
        {"falling curve", {LineSeries{"fit", {0, 1}, {1, 0}}}, LegendPlace::Automatic, false, true},
        // Two SLD profiles from the substrate up to D2O and down to H2O: both right corners
        // are taken, and the top left is free.
        {"two profiles",
         {LineSeries{"d2o", {-20, 0, 130, 160}, {2.07, 2.07, 1.9, 6.36}},
          LineSeries{"h2o", {-20, 0, 130, 160}, {2.07, 2.07, 1.2, -0.56}}},
         LegendPlace::Automatic, true, true},
        // Lines along the top and the bottom: room is made above them.
        {"every corner taken",
         {LineSeries{"upper", {0, 1}, {1, 1}}, LineSeries{"lower", {0, 1}, {0, 0}}}, LegendPlace::Automatic, false,
         true},
        {"asked for", {LineSeries{"fit", {0, 1}, {1, 0}}}, LegendPlace::BottomLeft, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        Panel& panel = figure.add({});
        panel.legend = c.asked;
        for (const LineSeries& line : c.lines) panel.series.push_back(line);
        const tessan::cli::PanelLayout layout = tessan::cli::layoutFigure(figure)[0];
        ASSERT_TRUE(layout.legend);
        const double middleX = layout.frame.left + layout.frame.width / 2;
        const double middleY = layout.frame.top + layout.frame.height / 2;
        // Left means the whole box lies left of the frame's middle, and top means it lies wholly
        // above it, so a box across the middle counts as right or bottom.
        EXPECT_EQ(c.left, layout.legend->right() < middleX);
        EXPECT_EQ(c.top, layout.legend->bottom() < middleY);
        EXPECT_GE(layout.legend->left, layout.frame.left);
        EXPECT_LE(layout.legend->right(), layout.frame.right());
        if (c.asked == LegendPlace::Automatic) {
            EXPECT_FALSE(legendCoversALine(panel, layout));
        }
    }
    // A series with an empty label has no entry, and with no entries there is no legend at all.
    Figure unlabelled;
    unlabelled.add({}).series.push_back(LineSeries{"", {0, 1}, {1, 0}});
    EXPECT_FALSE(tessan::cli::layoutFigure(unlabelled)[0].legend);
}

// The line runs on to 0.3, past the fixed end. Given ends are taken exactly, without the margin
// that fitted axes get, and no tick may lie beyond them.
TEST(CliFigureLayout, FixedEndsAreKept) {
    Figure figure;
    Panel& panel = figure.add({});
    panel.x.min = 0.0;
    panel.x.max = 0.25;
    panel.series.push_back(LineSeries{"", {0.01, 0.3}, {1, 2}});
    tessan::cli::PanelLayout layout = tessan::cli::layoutFigure(figure)[0];
    EXPECT_EQ(layout.x.low, 0.0);
    EXPECT_EQ(layout.x.high, 0.25);
    EXPECT_LE(layout.x.ticks.back(), 0.25);
}

// The curve is 100 units wide and a column 0.5, giving 200 columns with at most four points each,
// enough for the first, last, lowest and highest. Keeping every n-th point instead would lose the
// spikes, which are single points.
TEST(CliThinning, ACurveOfMillionsKeepsEveryColumnsExtremes) {
    std::vector<tessan::cli::DevicePoint> points;
    const int kPoints = 1000000;
    for (int i = 0; i < kPoints; ++i) {
        double x = 100.0 * i / kPoints;
        points.push_back({x, std::sin(x * 7) + (i % 10000 == 5000 ? 10.0 : 0.0)});
    }
    std::vector<tessan::cli::DevicePoint> kept = tessan::cli::thinnedPolyline(points, 0.5);
    EXPECT_LE(kept.size(), 4u * 200);
    EXPECT_EQ(kept.front().x, points.front().x);
    EXPECT_EQ(kept.back().x, points.back().x);
    // Every spike (one per two columns) survives, and the points stay in order.
    int spikes = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        // The sine stays within -1 and 1 and a spike adds 10, so y above 5 picks out spikes alone.
        // They stand 10000 points, or 1.0 in x, apart: 100 in all.
        spikes += kept[i].y > 5;
        if (i > 0) {
            EXPECT_LE(kept[i - 1].x, kept[i].x);
        }
    }
    EXPECT_EQ(spikes, kPoints / 10000);
    // A short run is kept as it is.
    std::vector<tessan::cli::DevicePoint> few = {{0, 0}, {0.1, 1}, {0.2, 0}};
    EXPECT_EQ(tessan::cli::thinnedPolyline(few, 0.5).size(), 3u);
}

// A series is named only if none of its values can be shown usefully: "fine" has one positive
// value and passes. Zeros get their own wording even on a log axis, and warnings come in the order
// of the series.
TEST(CliFigure, SeriesWithNothingToShowAreNamed) {
    Figure figure;
    Panel& panel = figure.add({});
    panel.title = "R";
    panel.y.scale = Scale::Log10;
    panel.series.push_back(LineSeries{"nan", {0.1, 0.2}, {NAN, NAN}});
    panel.series.push_back(LineSeries{"zero", {0.1, 0.2}, {0, 0}});
    panel.series.push_back(LineSeries{"negative", {0.1, 0.2}, {-1, -2}});
    panel.series.push_back(LineSeries{"fine", {0.1, 0.2}, {0, 1e-3}});
    EXPECT_EQ(tessan::cli::figureWarnings(figure),
              (std::vector<std::string>{"'nan' in 'R' has no finite value to plot",
                                        "'zero' in 'R' is zero everywhere",
                                        "'negative' in 'R' has no positive value for the log axis"}));
    // Negative values are plottable on a linear axis, so that warning goes, while the NaN and
    // all-zero series are still named.
    panel.y.scale = Scale::Linear;
    EXPECT_EQ(tessan::cli::figureWarnings(figure).size(), 2u);
}

// Series are recognised by their x being the scan's Q values, and these are replaced by twice
// theta. Doubling is exact in binary floating point, so 0.14 and 0.28 can be compared without a
// tolerance. The profile's x is a depth, so both its numbers and its label must stay.
TEST(CliAngleAxis, MovesTheSeriesDrawnAtTheScansQTo2Theta) {
    // A reflectivity panel (data and model at the scan's Q) above an SLD profile.
    const std::vector<double> q = {0.01, 0.02}, theta = {0.07, 0.14};
    tessan::cli::Figure figure;
    tessan::cli::Panel& curve = figure.add({});
    curve.x.label = "Q";
    curve.series.push_back(tessan::cli::PointSeries{"data", q, {1, 0.5}, {}});
    curve.series.push_back(tessan::cli::LineSeries{"model", q, {1, 0.4}});
    tessan::cli::Panel& profile = figure.add({1, 0, 1, 1});
    profile.x.label = "depth";
    profile.series.push_back(tessan::cli::LineSeries{"SLD", {0, 100}, {2, 4}});
    tessan::cli::drawAgainstTwoTheta(q, theta, &figure);
    for (const tessan::cli::Series& series : figure.panels[0].series) {
        const std::vector<double>& x = std::holds_alternative<tessan::cli::PointSeries>(series)
                                           ? std::get<tessan::cli::PointSeries>(series).x
                                           : std::get<tessan::cli::LineSeries>(series).x;
        EXPECT_EQ(x, (std::vector<double>{0.14, 0.28}));
    }
    EXPECT_EQ(figure.panels[0].x.label, "2\u03b8 (\u00b0)");
    EXPECT_EQ(std::get<tessan::cli::LineSeries>(figure.panels[1].series[0]).x, (std::vector<double>{0, 100}));
    EXPECT_EQ(figure.panels[1].x.label, "depth");
}

TEST(CliFigureRenderer, TheExtensionChoosesTheFormat) {
    using tessan::cli::PlotFormat;
    Figure figure = fitFigure();
    // Every other kind of series too.
    Figure extra;
    extra.columns = 2;
    Panel& histogram = extra.add({0, 0, 1, 1});
    // Steps need one edge more than counts: four edges enclose three bins.
    histogram.series.push_back(tessan::cli::StepSeries{"counts", {0, 1, 2, 3}, {4, 9, 2}});
    histogram.series.push_back(tessan::cli::BandSeries{"band", {0, 1, 2}, {1, 2, 1}, {3, 5, 2}});
    Panel& corner = extra.add({0, 1, 1, 1});
    // Two by two cells, one of them NaN, so rendering must get through a density cell without a
    // value.
    corner.series.push_back(tessan::cli::DensitySeries{"", 0, 1, 0, 2, 2, 2, {0, 1, 2, NAN}});
    const struct {
        std::string path;
        PlotFormat format;
        std::string start;
    } cases[] = {
        {"fit.svg", PlotFormat::Svg, "<?xml"},
        {"FIT.PDF", PlotFormat::Pdf, "%PDF-"},
        {"dir.x/fit.png", PlotFormat::Png, "\x89PNG\r\n\x1a\n"},
    };
    // The extension is read without regard to case, and a dot in a directory name does not count.
    // Only the opening bytes are compared, as they identify the format; the PNG one is the full
    // eight-byte signature.
    for (const auto& c : cases) {
        ASSERT_EQ(tessan::cli::plotFormatFor(c.path), c.format) << c.path;
        for (const Figure& drawn : {figure, extra}) {
            std::string bytes, error;
            ASSERT_TRUE(tessan::cli::renderFigure(drawn, c.format, &bytes, &error)) << error;
            EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << c.path;
        }
    }
    // An unknown extension yields no format instead of a guess, while a path without one, such as
    // /dev/stdout, falls back to SVG. In dir.png/fit the dot belongs to the directory.
    for (const char* path : {"fit.txt", "fit.svgz", "fit.jpg"})
        EXPECT_FALSE(tessan::cli::plotFormatFor(path)) << path;
    for (const char* path : {"/dev/stdout", "dir.png/fit"})
        EXPECT_EQ(tessan::cli::plotFormatFor(path), PlotFormat::Svg) << path;
}

// The limit leaves less than a fifth of a byte per input point, so it can be met only if the
// renderer thins the curve itself. The factor 1.5 + sin is at least 0.5, which keeps every value
// positive: no point drops out merely because the axis is logarithmic.
TEST(CliFigureRenderer, MillionsOfPointsMakeASmallFile) {
    Figure figure;
    Panel& panel = figure.add({});
    panel.y.scale = Scale::Log10;
    LineSeries line{"model", {}, {}};
    for (int i = 0; i < 2000000; ++i) {
        double q = 0.005 + 0.3 * i / 2000000.0;
        line.x.push_back(q);
        line.y.push_back(std::exp(-60 * q) * (1.5 + std::sin(400 * q)));
    }
    panel.series.push_back(line);
    std::string svg, error;
    ASSERT_TRUE(tessan::cli::renderFigure(figure, tessan::cli::PlotFormat::Svg, &svg, &error));
    EXPECT_LT(svg.size(), 400000u);
}

}  // namespace
