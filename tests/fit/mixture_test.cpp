// Mixed areas: a measurement as the incoherent sum of laterally separate films, each one
// plug-in call, weighted by area fractions that sum to 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/mixture_model.h"
#include "fit/evaluation/model_call.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit_fixture.h"

namespace {

using tessan::fit::Measurement;
using tessan::fit::Problem;

// 70 % of the area covered by a 180 Å film, 30 % bare substrate with its oxide.
const std::vector<double> kCovered = fit_fixture::oneLayerFilm(180.0, 4.2, 4.0, 3.0);
const std::vector<double> kBare = fit_fixture::oneLayerFilm(12.0, 3.47, 3.0, 3.0);
constexpr double kCoveredShare = 0.7;

// The measurement of the mixture, with dR of 3 %, noise-free so the fit returns the truth.
Measurement measuredMixture(const std::vector<double>& q, std::vector<double>* covered,
                            std::vector<double>* bare) {
    // Both curves come from the plug-in itself, unsmeared, and are handed back through the
    // out-parameters so that the test can rebuild any weighted sum from the very values the data
    // were made of.
    fit_fixture::Loaded& l = fit_fixture::loaded();
    EXPECT_EQ(tessan::fit::computeModel(*l.plugin, fit_fixture::function(), kCovered, q, {}, {}, covered), 0);
    EXPECT_EQ(tessan::fit::computeModel(*l.plugin, fit_fixture::function(), kBare, q, {}, {}, bare), 0);
    Measurement m;
    // Two names are set here: `label` becomes the prefix of this component's own parameters, as in
    // "covered.fraction", while `mixtureLabel` names the data set as a whole, "patchy".
    m.label = "covered";
    m.mixtureLabel = "patchy";
    m.function = &fit_fixture::function();
    m.coefficients = kCovered;
    m.q = q;
    for (size_t i = 0; i < q.size(); ++i) {
        // Intensities are added, not amplitudes: where the covered film gives 1e-3 and the bare
        // one 2e-3, the point is 0.7 * 1e-3 + 0.3 * 2e-3 = 1.3e-3.
        m.r.push_back(kCoveredShare * (*covered)[i] + (1 - kCoveredShare) * (*bare)[i]);
        m.dr.push_back(0.03 * m.r.back());
    }
    m.source = "synthetic";
    // The weight is where the fit starts, deliberately different from the 0.7 in the data;
    // starting at 0.7 would leave the fit nothing to find.
    m.weight = 0.5;
    return m;
}

// A further film of the mixture carries no q, r or dr of its own. `joinsPrevious` ties it to the
// measurement added before it, so it must be added after the one that holds the data.
Measurement component(const std::string& label, const std::vector<double>& film) {
    Measurement m;
    m.label = label;
    m.function = &fit_fixture::function();
    m.coefficients = film;
    m.joinsPrevious = true;
    return m;
}

TEST(FitMixture, ResidualsAreThoseOfTheWeightedSumOfTwoCallsAndTheWeightIsFitted) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> q = fit_fixture::qGrid(100, 0.01, 0.25);
    std::vector<double> covered, bare;
    Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(measuredMixture(q, &covered, &bare), &error)) << error;
    ASSERT_TRUE(problem.addMeasurement(component("bare", kBare), &error)) << error;
    // The three named parameters stay separate for each film; the others, scale and background
    // among them, are common to both.
    ASSERT_TRUE(problem.shareAllExcept({"thickness1", "sld1", "roughness1"}, &error)) << error;
    ASSERT_TRUE(problem.validate(&error)) << error;
    // Two components still give one residual per data point, not one per component and point.
    EXPECT_EQ(problem.residualCount(), q.size());
    ASSERT_GE(problem.indexOf("covered.fraction"), 0);
    // The test never calls vary for the fraction: adding a second component is enough to make it a
    // fitted parameter.
    EXPECT_TRUE(problem.parameters()[size_t(problem.indexOf("covered.fraction"))].varied);

    tessan::fit::Evaluator evaluator(*l.plugin, problem, 0);
    ASSERT_EQ(evaluator.residualCount(), q.size());
    ASSERT_EQ(evaluator.datasets().size(), 1u);
    EXPECT_EQ(evaluator.datasets()[0].label, "patchy");
    std::vector<double> x = evaluator.start(), residuals(q.size());
    ASSERT_EQ(x.size(), 1u);  // the fraction alone
    // At 0.4, away from the true 0.7, the residuals are clearly not 0, so a wrong weighting would
    // show.
    x[0] = 0.4;
    ASSERT_TRUE(evaluator.residuals(x.data(), residuals.data()).ok());
    std::vector<double> values = evaluator.allValues(x.data()), model;
    ASSERT_EQ(tessan::fit::computeMeasurementModel(*l.plugin, problem, values, 0, q, {}, &model), 0);
    for (size_t i = 0; i < q.size(); ++i) {
        const double sum = 0.4 * covered[i] + (1.0 - 0.4) * bare[i];
        const double r = problem.measurements()[0].r[i], dr = problem.measurements()[0].dr[i];
        // The comparison is exact, so the expression multiplies by 1 / dr; dividing by dr could
        // round differently in the last bit.
        EXPECT_EQ(residuals[i], (r - sum) * (1.0 / dr)) << i;
        EXPECT_EQ(model[i], sum) << i;
    }

    const tessan::fit::Summary s = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    ASSERT_EQ(s.stop, tessan::fit::StopReason::Converged) << s.message;
    // `varied` holds indices into the full parameter list, so the fitted fraction is looked up
    // through it.
    EXPECT_NEAR(s.values[s.varied[0]], kCoveredShare, 1e-6);
    EXPECT_LT(s.chi2, 1e-8);
}

// Three components: every fraction in [0, 1] gives weights >= 0 that sum to 1, the
// first fraction the first weight, each later one a share of what is left.
TEST(FitMixture, ThreeComponentsWeighByStickBreaking) {
    const std::vector<double> q = fit_fixture::qGrid(20, 0.01, 0.25);
    std::vector<double> covered, bare;
    Problem problem;
    std::string error;
    Measurement first = measuredMixture(q, &covered, &bare);
    first.weight = 0.5;
    ASSERT_TRUE(problem.addMeasurement(first, &error)) << error;
    Measurement second = component("bare", kBare), third = component("thick", kCovered);
    // The third component's weight is left unset, as it takes what the first two leave.
    second.weight = 0.3;
    ASSERT_TRUE(problem.addMeasurement(second, &error)) << error;
    ASSERT_TRUE(problem.addMeasurement(third, &error)) << error;
    std::vector<double> values = problem.values();
    // The starts 0.5, 0.3 and the rest 0.2: fractions 0.5 and 0.3 / 0.5.
    std::vector<double> w = problem.mixtureWeights(values.data(), 0);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_DOUBLE_EQ(w[0], 0.5);
    // Traced: the first fraction leaves 1 - 0.5 = 0.5, the second takes 0.6 of that, 0.3, and 0.2
    // remains.
    EXPECT_DOUBLE_EQ(w[1], 0.3);
    EXPECT_DOUBLE_EQ(w[2], 0.2);
    // The edge of the range: a first fraction of 1 leaves nothing to share, so both later weights
    // are 0 whatever the second fraction is.
    values[size_t(problem.indexOf("covered.fraction"))] = 1.0;
    w = problem.mixtureWeights(values.data(), 0);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(w[1] + w[2], 0.0);
    EXPECT_EQ(problem.components(0), 3u);
    EXPECT_EQ(problem.residualCount(), q.size());
}

}  // namespace
