// The methods against exact answers: a linear problem in closed form, the same seed on
// any number of threads, and stopping on request or at the evaluation limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fit/methods/differential_evolution.h"
#include "fit/methods/global_search.h"
#include "fit/evaluation/evaluator.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/results/hessian_uncertainty.h"
#include "fit_fixture.h"

namespace {

tessan::fit::Measurement thickFilmMeasurement() {
    const std::vector<double> truth = fit_fixture::oneLayerFilm(380.0, 3.5, 5.0);
    return fit_fixture::synthetic(truth, fit_fixture::oneLayerFilm(250.0, 2.5, 8.0),
                                  fit_fixture::qGrid(100, 0.01, 0.2), {}, 11);
}

void varyThickFilm(tessan::fit::Problem* problem) {
    std::string error;
    ASSERT_TRUE(problem->vary("thickness1", 100, 700, &error));
    ASSERT_TRUE(problem->vary("sld1", 1, 6, &error));
    ASSERT_TRUE(problem->vary("roughness1", 1, 15, &error));
}

// Equal to the last bit, NaN included (the unused resolutions).
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Unsmeared, the model is scale K(Q) + |background|: with background positive, weighted
// linear least squares in (scale, background), solved by its 2 x 2 normal equations. A
// Gaussian prior on the background is one more point of the normal equations; a
// background held at a bound leaves the conditional optimum of the scale, whose sigma
// still comes from the full 2 x 2 inverse, the bound treated as if it were not there.
struct LinearCase {
    const char* label;
    bool prior;          // background ~ N(kPriorMean, kPriorSd)
    double boundFactor;  // 0: free; < 1: upper bound at this x the optimum; > 1: lower bound
};

void PrintTo(const LinearCase& c, std::ostream* out) { *out << c.label; }

constexpr double kPriorMean = 2.2e-6, kPriorSd = 2e-7;

const LinearCase kLinearCases[] = {
    {"free", false, 0},
    {"gaussianPriorOnBackground", true, 0},
    {"backgroundEndsAtItsUpperBound", false, 0.8},
    {"backgroundEndsAtItsLowerBound", false, 1.25},
};

class FitLinearClosedForm : public ::testing::TestWithParam<LinearCase> {};

TEST_P(FitLinearClosedForm, ValuesAndEverySigmaMatch) {
    const LinearCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> q = fit_fixture::qGrid(80, 0.01, 0.3);
    const std::vector<double> film = fit_fixture::oneLayerFilm(150.0, 3.0, 4.0, 3.0, 0.93, 3e-6);
    tessan::fit::Measurement m =
        fit_fixture::synthetic(film, fit_fixture::oneLayerFilm(150.0, 3.0, 4.0, 3.0, 1.0, 2e-6),
                               q, {}, 5);
    std::vector<double> bare = fit_fixture::oneLayerFilm(150.0, 3.0, 4.0, 3.0, 1.0, 0.0), k;
    ASSERT_EQ(tessan::fit::computeModel(*l.plugin, fit_fixture::function(), bare, q, {},
                                        {}, &k),
              0);
    double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
    for (size_t i = 0; i < q.size(); ++i) {
        const double w = 1.0 / (m.dr[i] * m.dr[i]);
        a11 += w * k[i] * k[i];
        a12 += w * k[i];
        a22 += w;
        b1 += w * k[i] * m.r[i];
        b2 += w * m.r[i];
    }
    if (c.prior) {
        a22 += 1 / (kPriorSd * kPriorSd);
        b2 += kPriorMean / (kPriorSd * kPriorSd);
    }
    const double det = a11 * a22 - a12 * a12;
    double scale = (a22 * b1 - a12 * b2) / det, background = (a11 * b2 - a12 * b1) / det;
    const double sigmaScale = std::sqrt(a22 / det), sigmaBackground = std::sqrt(a11 / det);
    ASSERT_GT(background, 1e-6);
    double lower = 0, upper = 1e-5;
    if (c.boundFactor != 0) {
        (c.boundFactor < 1 ? upper : lower) = c.boundFactor * background;
        background = c.boundFactor * background;
        scale = (b1 - a12 * background) / a11;
    }
    double chi2 = 0;
    for (size_t i = 0; i < q.size(); ++i)
        chi2 += std::pow((m.r[i] - scale * k[i] - background) / m.dr[i], 2);
    if (c.prior) chi2 += std::pow((background - kPriorMean) / kPriorSd, 2);
    const size_t points = q.size() + (c.prior ? 1 : 0);

    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    ASSERT_TRUE(problem.setValue("background", 0.5 * (lower + upper), &error));
    ASSERT_TRUE(problem.vary("scale", 0.5, 1.5, &error));
    ASSERT_TRUE(problem.vary("background", lower, upper, &error));
    if (c.prior) {
        ASSERT_TRUE(problem.setPrior("background", kPriorMean, kPriorSd, &error));
    }
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 0);
    tessan::fit::Summary s = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    ASSERT_EQ(s.stop, tessan::fit::StopReason::Converged) << s.message;
    EXPECT_EQ(s.points, points);
    EXPECT_NEAR(s.values[0], scale, 1e-5 * scale);
    EXPECT_NEAR(s.values[3], background, 1e-6 * background);
    EXPECT_NEAR(s.chi2, chi2, 1e-6 * chi2);
    EXPECT_NEAR(s.sigma[0], sigmaScale, 1e-6 * sigmaScale);
    const double factor = std::sqrt(chi2 / double(points - 2));
    EXPECT_NEAR(s.sigmaScaled[0], sigmaScale * factor, 1e-6 * sigmaScale * factor);
    EXPECT_EQ(s.atBound[1], c.boundFactor != 0);
    EXPECT_FALSE(s.notDetermined[0] || s.notDetermined[1]);
    const int64_t before = evaluator.evaluations();
    ASSERT_EQ(tessan::fit::fillHessianUncertainties(evaluator, &s).status,
              tessan::fit::Evaluation::Status::Ok);
    EXPECT_LE(evaluator.evaluations() - before, 2 * 2 * 2 + 2 * 2);  // 2p^2 + 2p
    // chi^2 is exactly quadratic here, so its Hessian is J^T W J.
    EXPECT_NEAR(s.sigmaHessian[0], sigmaScale, 1e-4 * sigmaScale);
    if (c.boundFactor != 0) {
        EXPECT_TRUE(std::isnan(s.sigma[1]) && std::isnan(s.sigmaScaled[1]) &&
                    std::isnan(s.sigmaHessian[1]));
    } else {
        EXPECT_NEAR(s.sigma[1], sigmaBackground, 1e-6 * sigmaBackground);
        EXPECT_NEAR(s.sigmaHessian[1], sigmaBackground, 1e-4 * sigmaBackground);
        EXPECT_NEAR(s.correlation[1], -a12 / std::sqrt(a11 * a22), 1e-6);
    }
    EXPECT_EQ(evaluator.pointsOutsideBounds(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FitLinearClosedForm, ::testing::ValuesIn(kLinearCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FitDifferentialEvolutionConcurrent, SameSeedGivesTheSameResultOnOneAndManyThreads) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(thickFilmMeasurement(), &error)) << error;
    varyThickFilm(&problem);
    tessan::fit::DifferentialEvolutionOptions options;
    options.seed = 42;
    options.maxGenerations = 30;  // the same path, not necessarily converged
    tessan::fit::Summary results[2];
    const int threads[2] = {1, 6};
    for (int t = 0; t < 2; ++t) {
        tessan::fit::Evaluator evaluator(*l.plugin, problem, threads[t]);
        results[t] = tessan::fit::fitDifferentialEvolution(evaluator, options);
        EXPECT_EQ(results[t].threads, threads[t]);
    }
    EXPECT_TRUE(sameBits(results[0].values, results[1].values));
    EXPECT_EQ(results[0].evaluations, results[1].evaluations);
    EXPECT_EQ(results[0].chi2, results[1].chi2);
    options.seed = 43;
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 6);
    EXPECT_FALSE(sameBits(tessan::fit::fitDifferentialEvolution(evaluator, options).values,
                          results[0].values));
}

// Steps and the at-bound margin follow the value, so bounds a million million times
// wider than the value fit as tight ones do: the same optimum, not at a bound.
struct WideBoundsCase {
    const char* label;
    double upper;  // thickness1 varies in [0, upper]; the optimum lies near 120 Å
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const WideBoundsCase& c, std::ostream* out) { *out << c.label; }

class FitWideBounds : public ::testing::TestWithParam<WideBoundsCase> {};

TEST_P(FitWideBounds, ReachTheOptimumOfTightBounds) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const tessan::fit::Measurement m =
        fit_fixture::synthetic(fit_fixture::oneLayerFilm(120.0, 3.5, 4.0),
                               fit_fixture::oneLayerFilm(130.0, 3.5, 4.0),
                               fit_fixture::qGrid(80, 0.01, 0.25), {}, 7);
    tessan::fit::Summary fits[2];
    const double uppers[2] = {200.0, GetParam().upper};
    size_t thickness = 0;
    for (int i = 0; i < 2; ++i) {
        tessan::fit::Problem problem;
        std::string error;
        ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
        ASSERT_TRUE(problem.vary("thickness1", 0.0, uppers[i], &error));
        ASSERT_TRUE(problem.vary("roughness1", 1.0, 10.0, &error));
        ASSERT_TRUE(problem.validate(&error)) << error;
        thickness = static_cast<size_t>(problem.indexOf("thickness1"));
        tessan::fit::Evaluator evaluator(*l.plugin, problem, 2);
        fits[i] = tessan::fit::fitLevenbergMarquardt(evaluator, {});
        ASSERT_EQ(fits[i].stop, tessan::fit::StopReason::Converged) << fits[i].message;
        EXPECT_FALSE(fits[i].atBound[0]);
    }
    EXPECT_NEAR(fits[1].values[thickness], fits[0].values[thickness], 1e-6 * fits[0].values[thickness]);
    EXPECT_NEAR(fits[1].sigma[0], fits[0].sigma[0], 1e-3 * fits[0].sigma[0]);
    EXPECT_NEAR(fits[1].chi2, fits[0].chi2, 1e-9 * fits[0].chi2);
}

const WideBoundsCase kWideBounds[] = {
    {"width1e10", 1e10},
    {"width1e12", 1e12},
    {"widest", tessan::fit::kWidestBounds},
};

INSTANTIATE_TEST_SUITE_P(Table, FitWideBounds, ::testing::ValuesIn(kWideBounds),
                         [](const auto& info) { return std::string(info.param.label); });

// The optimum beyond the upper bound of the thickness, and a population spread over the
// whole box: mutants keep reaching past the bounds, and none may be evaluated there.
TEST(FitDifferentialEvolution, EveryTrialLiesInsideTheBounds) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(thickFilmMeasurement(), &error)) << error;
    ASSERT_TRUE(problem.vary("thickness1", 100, 370, &error));
    ASSERT_TRUE(problem.vary("sld1", 3.4, 6, &error));
    ASSERT_TRUE(problem.vary("roughness1", 1, 15, &error));
    ASSERT_TRUE(problem.setValue("sld1", 3.5, &error));
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 4);
    tessan::fit::DifferentialEvolutionOptions options;
    options.maxGenerations = 60;
    const tessan::fit::Summary s = tessan::fit::fitDifferentialEvolution(evaluator, options);
    EXPECT_GT(s.evaluations, 40 * 45);  // the search, most of its 60 generations
    EXPECT_EQ(evaluator.pointsOutsideBounds(), 0);
    EXPECT_TRUE(s.atBound[0] || s.atBound[1]) << s.values[6] << " " << s.values[7];
}

struct StopCase {
    const char* label;
    const char* method;
    int64_t maxEvaluations;
    int stopAtStep;  // the progress callback asks to stop here; 0: never
    tessan::fit::StopReason expected;
    int maxGenerations = 1000;  // de only
};

// The parameter as test lists and failures show it: its label, not its bytes.
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.label; }

const StopCase kStops[] = {
    {"lmInterrupted", "lm", 100000, 2, tessan::fit::StopReason::Interrupted},
    {"lmEvaluationLimit", "lm", 20, 0, tessan::fit::StopReason::EvaluationLimit},
    {"deInterrupted", "de", 100000, 3, tessan::fit::StopReason::Interrupted},
    {"deEvaluationLimit", "de", 200, 0, tessan::fit::StopReason::EvaluationLimit},
    // The polish converges, but the search stopped before its population did.
    {"deGenerationLimit", "de", 100000, 0, tessan::fit::StopReason::GenerationLimit, 2},
    {"globalInterrupted", "global", 100000, 3, tessan::fit::StopReason::Interrupted},
    {"globalEvaluationLimit", "global", 200, 0, tessan::fit::StopReason::EvaluationLimit},
};

class FitStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(FitStops, WithTheBestPointSoFarAndSaysWhy) {
    const StopCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(thickFilmMeasurement(), &error)) << error;
    varyThickFilm(&problem);
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 2);
    std::vector<double> start = evaluator.start(), scratch(evaluator.residualCount());
    tessan::fit::Evaluation ignored;
    const double startChi2 = evaluator.chiSquared(start.data(), scratch.data(), &ignored);
    int steps = 0;
    auto progress = [&](const tessan::fit::Progress& p) {
        ++steps;
        EXPECT_GT(p.evaluations, 0);
        return c.stopAtStep == 0 || p.step < c.stopAtStep;
    };
    tessan::fit::Summary s;
    if (std::string(c.method) == "lm") {
        tessan::fit::LevenbergMarquardtOptions options;
        options.maxEvaluations = c.maxEvaluations;
        options.progress = progress;
        s = tessan::fit::fitLevenbergMarquardt(evaluator, options);
    } else if (std::string(c.method) == "de") {
        tessan::fit::DifferentialEvolutionOptions options;
        options.maxEvaluations = c.maxEvaluations;
        options.maxGenerations = c.maxGenerations;
        options.progress = progress;
        s = tessan::fit::fitDifferentialEvolution(evaluator, options);
    } else {
        tessan::fit::GlobalSearchOptions options;
        options.maxEvaluations = c.maxEvaluations;
        options.progress = progress;
        s = tessan::fit::fitGlobalSearch(evaluator, options);
    }
    EXPECT_EQ(s.stop, c.expected) << s.message;
    EXPECT_GT(steps, 0);
    EXPECT_LE(s.chi2, startChi2);
    EXPECT_EQ(evaluator.pointsOutsideBounds(), 0);
    // The limit is checked between steps, so the last one may pass it by one step and
    // the covariance.
    if (c.maxEvaluations < 1000) {
        EXPECT_LT(s.evaluations, c.maxEvaluations + 60);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FitStops, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
