// What the uncertainties say about parameters the data cannot fix: a layer that the
// probe does not see (its SLD the fronting medium's) and one it hardly sees are "not
// determined", with no sigma and no covariance, while the others keep theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit_fixture.h"

namespace {

struct HiddenLayerCase {
    const char* label;
    double sld1;  // of the top layer, against the fronting medium's 0
    double lower, upper;  // bounds of its thickness, 1/Å
};

void PrintTo(const HiddenLayerCase& c, std::ostream* out) { *out << c.label; }

const HiddenLayerCase kHiddenLayers[] = {
    // No contrast: the layer only shifts the phase of the whole amplitude, so R does not
    // depend on its thickness at all.
    {"noContrastZeroColumn", 0.0, 20, 80},
    // A trace of contrast: the column is not zero, but sigma is far wider than the bounds.
    {"faintContrastSigmaWiderThanBounds", 1e-4, 49, 51},
};

class FitHiddenLayer : public ::testing::TestWithParam<HiddenLayerCase> {};

TEST_P(FitHiddenLayer, IsNotDeterminedAndTheOthersKeepTheirSigma) {
    const HiddenLayerCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    // Air | layer 1 (50 Å) | layer 2 (140 Å, SLD 4.2) | silicon.
    const std::vector<double> film = {2, 1, 0, 2.07, 2e-7, 3, 50, c.sld1, 0, 3, 140, 4.2, 0, 4};
    std::vector<double> start = film;
    start[10] = 135;
    start[11] = 4.0;
    tessan::fit::Measurement m =
        fit_fixture::synthetic(film, start, fit_fixture::qGrid(120, 0.01, 0.25), {}, 3);
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    ASSERT_TRUE(problem.vary("thickness1", c.lower, c.upper, &error));
    ASSERT_TRUE(problem.vary("thickness2", 100, 200, &error));
    ASSERT_TRUE(problem.vary("sld2", 2, 6, &error));
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 0);
    const tessan::fit::Summary s = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    ASSERT_NE(s.stop, tessan::fit::StopReason::Failed) << s.message;
    ASSERT_EQ(s.notDetermined.size(), 3u);
    EXPECT_TRUE(s.notDetermined[0]);
    EXPECT_TRUE(std::isnan(s.sigma[0]) && std::isnan(s.sigmaScaled[0]));
    EXPECT_TRUE(std::isnan(s.covariance[0 * 3 + 1]) && std::isnan(s.correlation[2 * 3 + 0]));
    for (size_t k = 1; k < 3; ++k) {
        EXPECT_FALSE(s.notDetermined[k]);
        EXPECT_TRUE(std::isfinite(s.sigma[k]) && s.sigma[k] > 0 && s.sigma[k] < 1) << k;
        EXPECT_NEAR(s.values[s.varied[k]], film[k == 1 ? 10 : 11], 4 * s.sigma[k]) << k;
    }
    EXPECT_DOUBLE_EQ(s.correlation[1 * 3 + 1], 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, FitHiddenLayer, ::testing::ValuesIn(kHiddenLayers),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
