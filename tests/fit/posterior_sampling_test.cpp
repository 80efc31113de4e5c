// Posterior sampling of fitting problems through the evaluator.
#include "fit/methods/posterior_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/evaluation/model_call.h"
#include "fit_fixture.h"

namespace {

// A one-layer film with only scale and background varied: the model s K(q) + b is
// linear, so the posterior under a uniform prior that truncates nothing is the normal
// distribution of weighted least squares, mean (A^T W A)^-1 A^T W R and covariance
// (A^T W A)^-1, with A = [K, 1]. A Gaussian prior on the background is one more row of
// A, (0, 1) with weight 1/sd^2 and value its mean.
struct PosteriorCase {
    const char* label;
    bool prior;  // on the background, one data-only sigma above its data-only mean
};

void PrintTo(const PosteriorCase& c, std::ostream* out) { *out << c.label; }

const PosteriorCase kPosteriors[] = {{"uniformPrior", false}, {"gaussianPriorOnBackground", true}};

class PosteriorSamplingLinear : public ::testing::TestWithParam<PosteriorCase> {};

TEST_P(PosteriorSamplingLinear, MatchesTheClosedFormNormal) {
    const PosteriorCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> q = fit_fixture::qGrid(20, 0.01, 0.2);
    const std::vector<double> film = fit_fixture::oneLayerFilm(120, 4.2, 4, 3, 1.0, 2e-6);
    tessan::fit::Measurement m = fit_fixture::synthetic(film, film, q, {}, 21);
    std::vector<double> k;
    std::vector<double> bare = film;
    bare[4] = 0;
    ASSERT_EQ(0, tessan::fit::computeModel(*l.plugin, fit_fixture::function(), bare, q, {}, {}, &k));
    double a[3] = {0, 0, 0}, y[2] = {0, 0};  // A^T W A (ss, sb, bb) and A^T W R
    for (size_t i = 0; i < q.size(); ++i) {
        const double w = 1 / (m.dr[i] * m.dr[i]);
        a[0] += w * k[i] * k[i];
        a[1] += w * k[i];
        a[2] += w;
        y[0] += w * k[i] * m.r[i];
        y[1] += w * m.r[i];
    }
    double priorMean = 0, priorSd = 0;
    if (c.prior) {
        const double det0 = a[0] * a[2] - a[1] * a[1];
        priorSd = std::sqrt(a[0] / det0);
        priorMean = (a[0] * y[1] - a[1] * y[0]) / det0 + priorSd;
        a[2] += 1 / (priorSd * priorSd);
        y[1] += priorMean / (priorSd * priorSd);
    }
    const double det = a[0] * a[2] - a[1] * a[1];
    const double cov[4] = {a[2] / det, -a[1] / det, -a[1] / det, a[0] / det};
    const double mean[2] = {cov[0] * y[0] + cov[1] * y[1], cov[2] * y[0] + cov[3] * y[1]};
    const double sd[2] = {std::sqrt(cov[0]), std::sqrt(cov[3])};
    ASSERT_GT(mean[1] - 10 * sd[1], 0.0);  // |b| = b everywhere inside the bounds

    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    ASSERT_TRUE(problem.vary("scale", mean[0] - 12 * sd[0], mean[0] + 12 * sd[0], &error));
    ASSERT_TRUE(problem.vary("background", mean[1] - 10 * sd[1], mean[1] + 10 * sd[1], &error));
    if (c.prior) {
        ASSERT_TRUE(problem.setPrior("background", priorMean, priorSd, &error)) << error;
    }
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 1);
    const tessan::fit::Summary optimum = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    tessan::fit::PosteriorSamplingOptions options;
    options.ensemble.walkers = 8;
    options.ensemble.steps = 5000;
    options.ensemble.burn = 1000;
    options.ensemble.seed = 4;
    ASSERT_TRUE(options.valid(evaluator, &error)) << error;
    const tessan::fit::PosteriorSampling s = tessan::fit::samplePosterior(evaluator, optimum, options);
    ASSERT_FALSE(s.failed) << s.message;
    const auto& post = s.posterior;
    EXPECT_TRUE(post.warning.empty()) << post.warning << " tau " << post.parameters[0].autocorrelation.steps
                                      << " " << post.parameters[1].autocorrelation.steps;
    for (int i = 0; i < 2; ++i) {
        const double tau = post.parameters[i].autocorrelation.steps;
        const double effective = post.samples / tau;
        EXPECT_NEAR(mean[i], post.parameters[i].mean, 4 * sd[i] / std::sqrt(effective)) << i;
        for (int j = 0; j < 2; ++j) {
            const double se = std::sqrt((cov[3 * i] * cov[3 * j] + cov[2 * i + j] * cov[2 * i + j]) / effective);
            EXPECT_NEAR(cov[2 * i + j], post.covariance[2 * i + j], 4 * se) << i << "," << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PosteriorSamplingLinear, ::testing::ValuesIn(kPosteriors),
                         [](const auto& info) { return std::string(info.param.label); });

// The chain depends on the seed, not on how many threads evaluate the walkers.
TEST(PosteriorSamplingConcurrent, SameSeedSameChainOnOneThreadAndOnMany) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> q = fit_fixture::qGrid(40, 0.01, 0.2);
    const std::vector<double> film = fit_fixture::oneLayerFilm();
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(fit_fixture::synthetic(film, film, q, {}, 3), &error)) << error;
    ASSERT_TRUE(problem.vary("thickness1", 80, 160, &error));
    ASSERT_TRUE(problem.vary("roughness1", 1, 10, &error));
    tessan::fit::PosteriorSamplingOptions options;
    options.ensemble.walkers = 8;
    options.ensemble.steps = 25;
    options.ensemble.burn = 5;
    tessan::fit::Evaluator one(*l.plugin, problem, 1), many(*l.plugin, problem, 6);
    const tessan::fit::Summary optimum = tessan::fit::fitLevenbergMarquardt(one, {});
    int progressCalls = 0;
    options.progress = [&](const tessan::fit::Progress& p) {
        EXPECT_EQ(std::string("mcmc"), p.stage);
        EXPECT_EQ(++progressCalls, p.step);
        return true;
    };
    const auto a = tessan::fit::samplePosterior(one, optimum, options);
    options.progress = {};
    const auto b = tessan::fit::samplePosterior(many, optimum, options);
    EXPECT_EQ(25, progressCalls);
    EXPECT_EQ(a.run.chain.positions, b.run.chain.positions);
    EXPECT_EQ(a.run.chain.logProbability, b.run.chain.logProbability);
    // Walkers start in a small ball around the optimum; the first step kept is the
    // first after the burn-in.
    const double* first = a.run.chain.position(options.ensemble.burn, 0);
    EXPECT_NEAR(optimum.values[problem.indexOf("thickness1")], first[0], 0.5);
}

// Stopped within the burn-in, the run keeps no sample and says so, rather than
// summarising nothing or advising a longer run.
TEST(PosteriorSampling, StoppedWithinTheBurnInKeepsNoSamplesAndSaysSo) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> film = fit_fixture::oneLayerFilm(120, 4.2, 4);
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(fit_fixture::synthetic(film, film, fit_fixture::qGrid(40, 0.01, 0.2), {}, 3),
                                       &error))
        << error;
    ASSERT_TRUE(problem.vary("thickness1", 80, 160, &error));
    ASSERT_TRUE(problem.vary("roughness1", 1, 10, &error));
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 2);
    const tessan::fit::Summary optimum = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    tessan::fit::PosteriorSamplingOptions options;
    options.ensemble.walkers = 8;
    options.ensemble.steps = 50;
    options.ensemble.burn = 10;
    options.progress = [](const tessan::fit::Progress& p) { return p.step < 3; };
    const auto s = tessan::fit::samplePosterior(evaluator, optimum, options);
    ASSERT_FALSE(s.failed) << s.message;
    EXPECT_EQ(tessan::fit::EnsembleStop::Interrupted, s.run.stop);
    EXPECT_EQ(0, s.posterior.samples);
    EXPECT_TRUE(s.run.chain.positions.empty());
    EXPECT_EQ("no samples were kept: the run stopped after 3 steps, within the burn-in of 10", s.posterior.warning);
}

}  // namespace
