/*
 * Checks what is derived from a reflectivity result: its table, its chi squared and its figure,
 * along with the Q grids and example models. The tests fill a ReflectResult by hand and pass it to
 * the table and figure functions, so no reflectivity is calculated here. The result refers to the
 * measured data through a pointer, so the data must outlive it and later changes to the data show
 * in the next call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli/model/example_model.h"
#include "cli/model/q_grid.h"
#include "cli/model/reflect_functions.h"
#include "cli/model/reflect_result.h"
#include "cli/plots/reflect_plot.h"

namespace {

using tessan::cli::ReflectResult;

std::vector<std::string> names(const std::vector<tessan::cli::NamedColumn>& columns) {
    std::vector<std::string> found;
    for (const auto& column : columns) found.push_back(column.name);
    return found;
}

TEST(CliReflectResult, TheTableAndChiSquaredCompareModelAndData) {
    tessan::cli::MeasuredData data;
    data.q = {0.01, 0.02, 0.03};
    data.r = {1.0, 0.5, 0.2};
    data.dr = {0.1, 0.1, 0.05};
    ReflectResult result;
    result.function = tessan::cli::findReflectFunction("TessanAll");
    result.q = data.q;
    result.curves = {{"R_model", {0.9, 0.7, 0.2}}};
    EXPECT_EQ(names(tessan::cli::resultTable(result)), (std::vector<std::string>{"Q", "R_model"}));
    // Without measured data there is nothing to compare, so the optional comes back empty.
    EXPECT_FALSE(tessan::cli::chiSquaredPerPoint(result));

    result.data = &data;
    std::vector<tessan::cli::NamedColumn> table = tessan::cli::resultTable(result);
    ASSERT_EQ(names(table), (std::vector<std::string>{"Q", "R_model", "R", "dR", "residual"}));
    ASSERT_EQ(table[4].values.size(), 3u);
    // The residual is (R - R_model) / dR: (1.0 - 0.9) / 0.1 = 1, then (0.5 - 0.7) / 0.1 = -2, then
    // 0 where both are 0.2.
    EXPECT_NEAR(table[4].values[0], 1.0, 1e-12);
    EXPECT_NEAR(table[4].values[1], -2.0, 1e-12);
    EXPECT_EQ(table[4].values[2], 0.0);
    // The squares 1 + 4 + 0 are divided by the number of points, 3.
    EXPECT_NEAR(*tessan::cli::chiSquaredPerPoint(result), 5.0 / 3.0, 1e-12);

    // Without uncertainties there is neither residual nor chi^2.
    data.dr.clear();
    EXPECT_EQ(names(tessan::cli::resultTable(result)),
              (std::vector<std::string>{"Q", "R_model", "R"}));
    EXPECT_FALSE(tessan::cli::chiSquaredPerPoint(result));
}

TEST(CliReflectResult, PlotsShowLogRorRQ4AndTheAmplitudeLinearly) {
    tessan::cli::MeasuredData data;
    data.q = {0.1, 0.2};
    data.r = {1e-4, 2e-6};
    data.dr = {1e-5, 1e-6};
    ReflectResult result;
    result.function = tessan::cli::findReflectFunction("TessanAll");
    result.modelName = "film.txt";
    result.q = data.q;
    result.curves = {{"R_model", {1.2e-4, 1e-6}}};
    result.data = &data;
    result.dataName = "d.ort";
    result.smeared = true;

    using tessan::cli::LineSeries;
    using tessan::cli::PointSeries;
    tessan::cli::Figure figure = tessan::cli::resultFigure(result, false);
    ASSERT_EQ(figure.panels.size(), 1u);
    const tessan::cli::Panel* panel = &figure.panels[0];
    EXPECT_EQ(panel->y.scale, tessan::cli::Scale::Log10);
    // The measured points come first and the model line second; the std::get calls below rely on
    // this order and throw on the wrong kind.
    ASSERT_EQ(panel->series.size(), 2u);
    EXPECT_EQ(std::get<PointSeries>(panel->series[0]).yError, data.dr);
    EXPECT_EQ(std::get<LineSeries>(panel->series[1]).y, result.curves[0].values);
    EXPECT_NE(figure.title.find("TessanAll"), std::string::npos);
    EXPECT_NE(figure.title.find("film.txt vs d.ort"), std::string::npos) << figure.title;
    EXPECT_NE(figure.title.find("smeared"), std::string::npos) << figure.title;

    figure = tessan::cli::resultFigure(result, true);
    // Assigning a new figure replaces its panels, so the pointer has to be taken again.
    panel = &figure.panels[0];
    // Values and error bars are both multiplied by Q to the fourth. At Q = 0.2 the factor is
    // 0.0016, so 1e-6 becomes 1.6e-9, and the tolerance is scaled down to match.
    EXPECT_NEAR(std::get<LineSeries>(panel->series[1]).y[1], 1e-6 * std::pow(0.2, 4), 1e-24);
    EXPECT_NEAR(std::get<PointSeries>(panel->series[0]).y[0], 1e-4 * std::pow(0.1, 4), 1e-22);
    EXPECT_NEAR(std::get<PointSeries>(panel->series[0]).yError[1], 1e-6 * std::pow(0.2, 4),
                1e-24);
    EXPECT_NE(panel->y.label.find("Q\u2074"), std::string::npos);

    // An amplitude can be negative, like the -0.9 here, and has no logarithm, so the axis must be
    // linear.
    result.function = tessan::cli::findReflectFunction("parrattReflectance");
    result.data = nullptr;
    result.curves = {{"Re_r", {-0.9, 0.01}}};
    figure = tessan::cli::resultFigure(result, false);
    EXPECT_EQ(figure.panels[0].y.scale, tessan::cli::Scale::Linear);
    EXPECT_EQ(figure.panels[0].y.label, "Re r");

    // The legend gives the spin state in words in place of the column names R_up and R_down.
    result.function = tessan::cli::findReflectFunction("Tessan_bmagAll");
    result.curves = {{"R_up", {0.1, 0.01}}, {"R_down", {0.2, 0.02}}};
    figure = tessan::cli::resultFigure(result, false);
    ASSERT_EQ(figure.panels[0].series.size(), 2u);
    EXPECT_EQ(tessan::cli::seriesLabel(figure.panels[0].series[0]), "spin up");
    EXPECT_EQ(tessan::cli::seriesLabel(figure.panels[0].series[1]), "spin down");
}

TEST(CliReflectResult, QGridsHitBothEndsEvenlyOrInEqualRatios) {
    std::vector<double> linear = tessan::cli::qGrid({0.005, 0.3, 300, false});
    ASSERT_EQ(linear.size(), 300u);
    // The ends are compared exactly, so rounding in the steps must not shift them.
    EXPECT_EQ(linear.front(), 0.005);
    EXPECT_EQ(linear.back(), 0.3);
    // 300 points have 299 steps between them.
    EXPECT_NEAR(linear[1] - linear[0], 0.295 / 299, 1e-15);
    std::vector<double> log = tessan::cli::qGrid({0.001, 0.1, 3, true});
    EXPECT_EQ(log.front(), 0.001);
    // Equal ratios put the middle point at sqrt(0.001 * 0.1) = 0.01, a factor of 10 from either
    // end.
    EXPECT_NEAR(log[1], 0.01, 1e-15);
    EXPECT_EQ(log.back(), 0.1);
    // A single point may have equal ends, while two points between equal ends are refused below.
    EXPECT_EQ(tessan::cli::qGrid({0.05, 0.05, 1, false}), std::vector<double>{0.05});

    const struct {
        tessan::cli::QRange range;
        const char* problem;
    } cases[] = {
        {{0.1, 0.01, 10, false}, "QMIN must be below QMAX"},
        {{0.1, 0.1, 2, false}, "QMIN must be below QMAX"},
        {{0.0, 0.1, 10, true}, "--log needs QMIN above 0"},
        {{0.01, 0.1, 0, false}, "N must be at least 1"},
        {{0.01, 0.1, 10000001, false}, "N must be at most 10000000"},
        {{0.01, INFINITY, 10, false}, "QMIN and QMAX must be finite"},
        {{0.01, 0.1, 10, true}, ""},
    };
    // An empty problem text means that the range can be used.
    for (const auto& c : cases) EXPECT_EQ(tessan::cli::qRangeProblem(c.range), c.problem);
}

}  // namespace

namespace {

TEST(CliExampleModel, EachExampleFillsItsLayoutExactly) {
    for (tessan::CoefficientLayout layout :
         {tessan::CoefficientLayout::Real, tessan::CoefficientLayout::Absorbing,
          tessan::CoefficientLayout::Magnetic}) {
        tessan::cli::ExampleModel example = tessan::cli::exampleModel(layout);
        // The layer count is read from the first coefficient, so the list must not be empty.
        // Expanding the layout for that many layers has to give one entry per coefficient.
        ASSERT_FALSE(example.coefficients.empty());
        auto layers = static_cast<int64_t>(example.coefficients[0]);
        EXPECT_EQ(tessan::expandLayout(layout, layers, 0).size(), example.coefficients.size())
            << example.description;
    }
}

}  // namespace
