/*
 * Renders plots to SVG text, reads that back with the strict XML reader and checks the elements
 * found. The tests look at labels, counts and relative positions and not at exact coordinates, so
 * the layout may change without breaking them. The axis arithmetic is tested apart from drawing,
 * through niceAxis and tickLabel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cli/plots/axis_ticks.h"
#include "cli/plots/svg_plot.h"
#include "tests/unit/cli_xml.h"

namespace {

using tessan::cli::Plot;

// ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
// callers must test the pointer themselves. The elements belong to the returned root and outlive
// the reader.
std::unique_ptr<xmltest::Element> parsedSvg(const Plot& plot) {
    std::string svg = tessan::cli::renderSvgPlot(plot);
    xmltest::Reader reader(svg);
    std::unique_ptr<xmltest::Element> root = reader.document();
    EXPECT_TRUE(root) << reader.error() << "\n" << svg;
    return root;
}

// Collects labels in document order from the groups whose class attribute is exactly the given
// name.
std::vector<std::string> texts(const xmltest::Element& root, const std::string& group) {
    std::vector<std::string> found;
    for (const xmltest::Element* g : root.all("g")) {
        if (g->attribute("class") != group) continue;
        for (const xmltest::Element* text : g->all("text")) found.push_back(text->text);
    }
    return found;
}

// Reflectivity falling over six decades, a point at R = 0 that a log axis cannot show.
Plot reflectivityPlot() {
    Plot plot;
    // Holds characters that must be escaped in XML; the reader turns the entities back, so the
    // test compares with this same text.
    plot.title = "R & <fit>";
    plot.xLabel = "Q (\u00c5\u207b\u00b9)";
    plot.yLabel = "log\u2081\u2080 R";
    // Q is out of order on purpose. Sorted, it reads 0.01, 0.1, 0.2, 0.3 with R = 1, 1e-3, 0,
    // 1e-6.
    plot.curves.push_back({"model", {0.3, 0.01, 0.1, 0.2}, {1e-6, 1.0, 1e-3, 0.0}});
    // Name, Q, R and error. The second bar runs from 2e-3 - 3e-3 = -1e-3, which has no logarithm,
    // up to 5e-3.
    plot.points.push_back({"data", {0.01, 0.1, 0.2}, {0.9, 2e-3, 1e-5}, {0.1, 3e-3, 1e-6}});
    return plot;
}

TEST(CliSvgPlot, AWellFormedPlotWithAxesCurvesAndPointsWithErrorBars) {
    std::unique_ptr<xmltest::Element> root = parsedSvg(reflectivityPlot());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "svg");
    EXPECT_EQ(root->attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_FALSE(root->attribute("viewBox").empty());

    bool sawTitle = false, sawXLabel = false, sawYLabel = false;
    for (const xmltest::Element* text : root->all("text")) {
        sawTitle |= text->attribute("class") == "title" && text->text == "R & <fit>";
        sawXLabel |=
            text->attribute("class") == "x-label" && text->text == "Q (\u00c5\u207b\u00b9)";
        sawYLabel |= text->attribute("class") == "y-label" && text->text == "log\u2081\u2080 R";
    }
    EXPECT_TRUE(sawTitle && sawXLabel && sawYLabel);
    EXPECT_EQ(texts(*root, "x-ticks"),
              (std::vector<std::string>{"0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30"}));
    EXPECT_EQ(texts(*root, "y-ticks"),
              (std::vector<std::string>{"\u22126", "\u22125", "\u22124", "\u22123", "\u22122",
                                        "\u22121", "0"}));

    // The curve runs in ascending Q and breaks where R = 0 cannot be shown on a log axis.
    std::vector<const xmltest::Element*> paths = root->all("path");
    ASSERT_EQ(paths.size(), 1u);
    std::string d = paths[0]->attribute("d");
    EXPECT_EQ(d.rfind("M", 0), 0u) << d;
    // One L joins 0.01 to 0.1, the point at 0.2 is left out, and 0.3 starts again with its own M:
    // two M and one L.
    EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << d;
    EXPECT_EQ(std::count(d.begin(), d.end(), 'L'), 1) << d;

    std::vector<const xmltest::Element*> circles;
    for (const xmltest::Element* g : root->all("g")) {
        // Circles are taken from this group alone, so one drawn elsewhere would not disturb the
        // count.
        if (g->attribute("class") == "points") circles = g->all("circle");
    }
    ASSERT_EQ(circles.size(), 3u);
    // Larger R sits higher, that is at a smaller y.
    EXPECT_LT(std::stod(circles[0]->attribute("cy")), std::stod(circles[1]->attribute("cy")));
    EXPECT_LT(std::stod(circles[1]->attribute("cy")), std::stod(circles[2]->attribute("cy")));
    std::vector<const xmltest::Element*> lines = root->all("line");
    int bars = 0;
    for (const xmltest::Element* line : lines) {
        if (line->attribute("class") != "error-bar") continue;
        // SVG's y grows downward, so y1, the lower end of the bar, is the larger number.
        ++bars;
        // The second point's bar reaches below R = 0 and so runs to the bottom edge.
        EXPECT_GE(std::stod(line->attribute("y1")), std::stod(line->attribute("y2")));
    }
    EXPECT_EQ(bars, 3);
}

TEST(CliSvgPlot, ALinearAxisShowsNegativeValues) {
    Plot plot;
    // reflectivityPlot leaves this field alone and gets the log axis.
    plot.logY = false;
    plot.curves.push_back({"Re r", {0.0, 0.1, 0.2}, {-1.0, 0.02, 0.0}});
    plot.curves.push_back({"other", {0.0, 0.2}, {-0.5, -0.5}});
    std::unique_ptr<xmltest::Element> root = parsedSvg(plot);
    ASSERT_TRUE(root);
    std::vector<const xmltest::Element*> paths = root->all("path");
    ASSERT_EQ(paths.size(), 2u);
    std::string d = paths[0]->attribute("d");
    // Three points and two joins: neither the negative value nor the zero breaks the curve here.
    EXPECT_EQ(std::count(d.begin(), d.end(), 'L'), 2) << d;
    EXPECT_NE(paths[0]->attribute("stroke"), paths[1]->attribute("stroke"));
    std::vector<std::string> ticks = texts(*root, "y-ticks");
    ASSERT_FALSE(ticks.empty());
    // Labels use the minus sign U+2212 and not the ASCII hyphen.
    EXPECT_EQ(ticks.front(), "\u22121.0");
    // Both curves are in the legend.
    std::vector<std::string> legend = texts(*root, "legend");
    EXPECT_EQ(legend, (std::vector<std::string>{"Re r", "other"}));
}

TEST(CliAxisTicks, RoundStepsCoverTheRange) {
    // The ends move outward to whole steps: -6.7 to 8.7e-8 with step 1 becomes -7 to 1, as even a
    // tiny positive maximum needs the next tick. A range without width is widened, 2 to 1.8 and
    // 2.2, 0 to -1 and 1, and a NaN end gives 0 to 1.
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
        // Must stop the test, since back() on an empty vector is undefined.
        ASSERT_FALSE(axis.ticks.empty());
        EXPECT_NEAR(axis.ticks.back(), axis.high, 1e-12);
    }
    // The step decides the decimals: 1.0 gives none, 0.05 gives two. Rounding noise must not show,
    // so -1e-17 is "0.0" without a minus sign.
    EXPECT_EQ(tessan::cli::tickLabel(-2.0, 1.0), "\u22122");
    EXPECT_EQ(tessan::cli::tickLabel(0.05, 0.05), "0.05");
    EXPECT_EQ(tessan::cli::tickLabel(-1e-17, 0.1), "0.0");
    EXPECT_EQ(tessan::cli::tickLabel(0.30000000000000004, 0.1), "0.3");
}

}  // namespace
