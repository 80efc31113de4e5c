// The ensemble sampler on log-probabilities whose posterior is known in closed form.
#include "fit/methods/ensemble_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "fit/methods/keyed_random.h"
#include "fit/results/autocorrelation.h"
#include "fit/results/posterior_summary.h"
#include "fit/evaluation/task_pool.h"

namespace {

using tessan::fit::EnsembleOptions;
using tessan::fit::EnsembleRun;
using tessan::fit::EnsembleStart;
using tessan::fit::ParameterBounds;

// A correlated normal density in three dimensions with mean m and covariance C,
// through its precision matrix P = C^-1.
struct Normal3 {
    double m[3] = {1.0, -2.0, 0.5};
    double c[9] = {1.0, 0.6, -0.2,
                   0.6, 2.0, 0.3,
                   -0.2, 0.3, 0.5};
    double p[9];
    Normal3() {
        const double det = c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
                           c[2] * (c[3] * c[7] - c[4] * c[6]);
        p[0] = (c[4] * c[8] - c[5] * c[7]) / det;
        p[1] = (c[2] * c[7] - c[1] * c[8]) / det;
        p[2] = (c[1] * c[5] - c[2] * c[4]) / det;
        p[4] = (c[0] * c[8] - c[2] * c[6]) / det;
        p[5] = (c[2] * c[3] - c[0] * c[5]) / det;
        p[8] = (c[0] * c[4] - c[1] * c[3]) / det;
        p[3] = p[1];
        p[6] = p[2];
        p[7] = p[5];
    }
    double operator()(const double* x) const {
        double d[3], q = 0;
        for (int i = 0; i < 3; ++i) d[i] = x[i] - m[i];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q += d[i] * p[3 * i + j] * d[j];
        return -0.5 * q;
    }
};

tessan::fit::ParallelFor runOn(tessan::fit::TaskPool& pool) {
    return [&pool](size_t count, const std::function<void(size_t)>& task) { pool.run(count, task); };
}

// Bounds 12 sigma from the mean on every side truncate nothing that matters.
std::vector<ParameterBounds> wideBounds(const Normal3& f) {
    std::vector<ParameterBounds> b;
    for (int i = 0; i < 3; ++i) b.push_back({f.m[i] - 12 * std::sqrt(f.c[4 * i]), f.m[i] + 12 * std::sqrt(f.c[4 * i])});
    return b;
}

TEST(EnsembleSampler, MeanAndCovarianceOfANormalPosteriorWithinMonteCarloError) {
    const Normal3 f;
    EnsembleOptions options;
    options.walkers = 24;
    options.steps = 4000;
    options.burn = 500;
    options.seed = 7;
    // A start ball far from the mean and much narrower than the posterior.
    const EnsembleStart start{{2.5, 0.0, 0.0}, {1e-3, 1e-3, 1e-3}};
    const EnsembleRun run = tessan::fit::sampleEnsemble(f, wideBounds(f), start, options);
    ASSERT_EQ(tessan::fit::EnsembleStop::Completed, run.stop);
    EXPECT_GT(run.acceptanceFraction, 0.2);
    EXPECT_LT(run.acceptanceFraction, 0.9);

    const auto summary = tessan::fit::summarisePosterior(run.chain, options.burn, options.thin, {"a", "b", "c"});
    EXPECT_TRUE(summary.warning.empty()) << summary.warning;
    for (int i = 0; i < 3; ++i) {
        const auto& post = summary.parameters[i];
        ASSERT_TRUE(post.autocorrelation.reliable);
        // Samples are correlated over tau steps: N / tau effective draws.
        const double effective = summary.samples / post.autocorrelation.steps;
        EXPECT_NEAR(f.m[i], post.mean, 4 * std::sqrt(f.c[4 * i] / effective)) << i;
        EXPECT_NEAR(f.m[i], post.median, 5 * std::sqrt(f.c[4 * i] / effective)) << i;
        // A normal posterior's 68 % interval is mean +- sigma, its 95 % interval
        // mean +- 1.96 sigma. A percentile p at z has the standard error
        // sqrt(p (1 - p) / N_eff) / phi(z) sigma: 1.51 and 2.67 sigma / sqrt(N_eff).
        const double sigma = std::sqrt(f.c[4 * i]);
        EXPECT_NEAR(f.m[i] - sigma, post.interval68.lower, 4 * 1.51 * sigma / std::sqrt(effective));
        EXPECT_NEAR(f.m[i] + sigma, post.interval68.upper, 4 * 1.51 * sigma / std::sqrt(effective));
        EXPECT_NEAR(f.m[i] - 1.959964 * sigma, post.interval95.lower, 4 * 2.67 * sigma / std::sqrt(effective));
        EXPECT_NEAR(f.m[i] + 1.959964 * sigma, post.interval95.upper, 4 * 2.67 * sigma / std::sqrt(effective));
        for (int j = 0; j < 3; ++j) {
            const double tau = std::max(post.autocorrelation.steps, summary.parameters[j].autocorrelation.steps);
            // Standard error of a sample covariance: sqrt((C_ii C_jj + C_ij^2) / N_eff).
            const double se = std::sqrt((f.c[4 * i] * f.c[4 * j] + f.c[3 * i + j] * f.c[3 * i + j]) * tau / summary.samples);
            EXPECT_NEAR(f.c[3 * i + j], summary.covariance[3 * i + j], 4 * se) << i << "," << j;
        }
    }
}

TEST(EnsembleSamplerConcurrent, SameSeedSameChainOnOneThreadAndOnMany) {
    const Normal3 f;
    EnsembleOptions options;
    options.walkers = 16;
    options.steps = 200;
    options.burn = 0;
    options.seed = 42;
    const EnsembleStart start{{1, -2, 0.5}, {0.1, 0.1, 0.1}};
    const EnsembleRun one = tessan::fit::sampleEnsemble(f, wideBounds(f), start, options);
    tessan::fit::TaskPool pool(8);
    const EnsembleRun many = tessan::fit::sampleEnsemble(f, wideBounds(f), start, options, runOn(pool));
    EXPECT_EQ(one.chain.positions, many.chain.positions);
    EXPECT_EQ(one.chain.logProbability, many.chain.logProbability);
    EXPECT_EQ(one.evaluations, many.evaluations);
    options.seed = 43;
    const EnsembleRun other = tessan::fit::sampleEnsemble(f, wideBounds(f), start, options);
    EXPECT_NE(one.chain.positions, other.chain.positions);
}

// The stretch move as written down, one walker after another: the start ball, then at
// every step the first half against the second and the second against the moved first,
// with the sampler's keyed draws. Positions after every step, as the chain keeps them.
std::vector<double> halfByHalf(const Normal3& f, const std::vector<ParameterBounds>& bounds,
                               const EnsembleStart& start, const EnsembleOptions& o) {
    const size_t n = bounds.size(), walkers = static_cast<size_t>(o.walkers), half = walkers / 2;
    const auto inside = [&](const double* x) {
        for (size_t i = 0; i < n; ++i)
            if (!(x[i] >= bounds[i].lower && x[i] <= bounds[i].upper)) return false;
        return true;
    };
    std::vector<double> x(walkers * n), logP(walkers), chain;
    for (size_t k = 0; k < walkers; ++k) {
        for (uint64_t attempt = 0;; ++attempt) {
            tessan::fit::KeyedRandom random(o.seed, ~uint64_t{0} - attempt, k);
            for (size_t i = 0; i < n; ++i) {
                const double u = 1.0 - random.uniform(), v = random.uniform();
                const double normal = std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
                x[k * n + i] = start.centre[i] + start.spread[i] * normal;
            }
            if (inside(&x[k * n])) break;
        }
        logP[k] = f(&x[k * n]);
    }
    const double a = o.stretch;
    for (int64_t step = 0; step < o.steps; ++step) {
        for (size_t moving = 0; moving < 2; ++moving) {
            for (size_t k = moving * half; k < (moving + 1) * half; ++k) {
                tessan::fit::KeyedRandom random(o.seed, static_cast<uint64_t>(step), k);
                const double u = random.uniform();
                const double z = ((a - 1) * u + 1) * ((a - 1) * u + 1) / a;
                const size_t j = (1 - moving) * half + random.below(half);
                const double draw = random.uniform();
                std::vector<double> y(n);
                for (size_t p = 0; p < n; ++p) y[p] = x[j * n + p] + z * (x[k * n + p] - x[j * n + p]);
                if (!inside(y.data())) continue;
                const double logPy = f(y.data());
                if (std::log(draw) < (static_cast<double>(n) - 1) * std::log(z) + logPy - logP[k]) {
                    std::copy(y.begin(), y.end(), x.begin() + static_cast<ptrdiff_t>(k * n));
                    logP[k] = logPy;
                }
            }
        }
        chain.insert(chain.end(), x.begin(), x.end());
    }
    return chain;
}

TEST(EnsembleSamplerConcurrent, OverlappedMovesGiveTheChainOfMovingHalfByHalf) {
    const Normal3 f;
    EnsembleOptions options;
    options.walkers = 10;  // blocks of several steps, the last one short
    options.steps = 157;
    options.burn = 0;
    options.seed = 7;
    // A narrow box, so that some proposals fall outside and are rejected unevaluated.
    const std::vector<ParameterBounds> bounds = {{0, 2}, {-3, -1}, {0, 1}};
    const EnsembleStart start{{1, -2, 0.5}, {0.3, 0.3, 0.3}};
    const std::vector<double> expected = halfByHalf(f, bounds, start, options);
    tessan::fit::TaskPool pool(8);
    for (const bool threads : {false, true}) {
        const EnsembleRun run = tessan::fit::sampleEnsemble(f, bounds, start, options,
                                                            threads ? runOn(pool) : tessan::fit::ParallelFor{});
        EXPECT_EQ(expected, run.chain.positions) << (threads ? "8 threads" : "one thread");
    }
}

// A flat density on a box: the uniform prior alone. The log-probability is never
// asked outside the bounds, and the samples fill the box evenly.
TEST(EnsembleSampler, UniformPriorKeepsEveryWalkerInsideTheBounds) {
    const std::vector<ParameterBounds> bounds = {{0, 1}, {-5, -3}};
    std::atomic<int> outside{0};
    const auto flat = [&](const double* x) {
        if (x[0] < 0 || x[0] > 1 || x[1] < -5 || x[1] > -3) ++outside;
        return 0.0;
    };
    EnsembleOptions options;
    options.walkers = 8;
    options.steps = 3000;
    options.burn = 200;
    const EnsembleStart start{{0.98, -3.02}, {0.1, 0.1}};
    const EnsembleRun run = tessan::fit::sampleEnsemble(flat, bounds, start, options);
    EXPECT_EQ(0, outside.load());
    const auto summary = tessan::fit::summarisePosterior(run.chain, options.burn, 1, {"x", "y"});
    EXPECT_NEAR(0.5, summary.parameters[0].median, 0.05);
    EXPECT_NEAR(-4.0, summary.parameters[1].median, 0.1);
    EXPECT_NEAR(0.025, summary.parameters[0].interval95.lower, 0.02);
    EXPECT_NEAR(-3.05, summary.parameters[1].interval95.upper, 0.04);
}

TEST(EnsembleSampler, ProgressSeesEveryStepAndCanStopTheRun) {
    const Normal3 f;
    EnsembleOptions options;
    options.walkers = 8;
    options.steps = 100;
    options.burn = 10;
    int64_t calls = 0;
    const EnsembleRun run = tessan::fit::sampleEnsemble(
        f, wideBounds(f), {{1, -2, 0.5}, {0.1, 0.1, 0.1}}, options, {},
        [&](const tessan::fit::EnsembleProgress& p) {
            EXPECT_EQ(++calls, p.step);
            EXPECT_EQ(100, p.steps);
            EXPECT_LE(p.bestLogProbability, 0.0);
            return p.step < 30;
        });
    EXPECT_EQ(tessan::fit::EnsembleStop::Interrupted, run.stop);
    EXPECT_EQ(30, run.chain.steps);
    // Only the steps after the burn-in of 10 are kept.
    EXPECT_EQ(20u * 8 * 3, run.chain.positions.size());
    EXPECT_EQ(20u * 8, run.chain.logProbability.size());
}

// Only the kept steps are stored, and the autocorrelation time streams over every step
// after the burn-in: thinning keeps every thin-th row of the unthinned chain and leaves
// the time as it is, to the last bit. For an unthinned chain the streamed time is the
// one computed from the whole stored series.
TEST(EnsembleSampler, ThinningKeepsEveryThinThStepAndLeavesTheAutocorrelationTime) {
    const Normal3 f;
    EnsembleOptions options;
    options.walkers = 10;
    options.steps = 3000;
    options.burn = 300;
    options.seed = 5;
    const EnsembleStart start{{1, -2, 0.5}, {0.1, 0.1, 0.1}};
    const EnsembleRun all = tessan::fit::sampleEnsemble(f, wideBounds(f), start, options);
    options.thin = 7;
    const EnsembleRun thinned = tessan::fit::sampleEnsemble(f, wideBounds(f), start, options);
    ASSERT_EQ(thinned.chain.logProbability.size(), 10u * ((3000 - 300 + 6) / 7));
    for (int64_t step = 300; step < 3000; step += 7) {
        ASSERT_TRUE(thinned.chain.holds(step));
        ASSERT_TRUE(std::equal(all.chain.position(step, 0), all.chain.position(step, 0) + 30,
                               thinned.chain.position(step, 0)))
            << step;
    }
    EXPECT_FALSE(thinned.chain.holds(301));
    const auto unthinned = tessan::fit::summarisePosterior(all.chain, 300, 1, {"a", "b", "c"});
    ASSERT_EQ(3u, thinned.chain.autocorrelation.size());
    for (int p = 0; p < 3; ++p) {
        const tessan::fit::AutocorrelationTime& streamed = thinned.chain.autocorrelation[p];
        EXPECT_EQ(streamed.steps, all.chain.autocorrelation[p].steps) << p;
        EXPECT_EQ(streamed.window, all.chain.autocorrelation[p].window) << p;
        // The direct estimate over the stored unthinned series.
        std::vector<double> series;
        for (int w = 0; w < 10; ++w)
            for (int64_t step = 300; step < 3000; ++step) series.push_back(all.chain.position(step, w)[p]);
        const auto direct = tessan::fit::integratedAutocorrelationTime(series, 10, 2700);
        EXPECT_NEAR(direct.steps, streamed.steps, 1e-9 * direct.steps) << p;
        EXPECT_EQ(direct.window, streamed.window) << p;
        EXPECT_EQ(unthinned.parameters[p].autocorrelation.steps, streamed.steps) << p;
    }
}

TEST(EnsembleSampler, RefusesWhatItCannotSample) {
    const Normal3 f;
    const EnsembleStart start{{1, -2, 0.5}, {0.1, 0.1, 0.1}};
    struct Case {
        const char* label;
        EnsembleOptions options;
        EnsembleStart start;
        std::vector<ParameterBounds> bounds;
    };
    EnsembleOptions odd, few, noSteps, burnAll, noThin, noStretch, huge;
    odd.walkers = 9;
    few.walkers = 4;
    noSteps.steps = 0;
    burnAll.steps = 10;
    burnAll.burn = 10;
    noThin.thin = 0;
    noStretch.stretch = 1;
    huge.steps = 1000000000;  // 32 walkers x 4 values x 8 bytes a step: 1 TB kept
    const std::vector<Case> cases = {
        {"odd walkers", odd, start, wideBounds(f)},
        {"fewer walkers than twice the parameters", few, start, wideBounds(f)},
        {"no steps", noSteps, start, wideBounds(f)},
        {"burn-in as long as the run", burnAll, start, wideBounds(f)},
        {"thin 0", noThin, start, wideBounds(f)},
        {"stretch 1", noStretch, start, wideBounds(f)},
        {"kept chain above the memory limit", huge, start, wideBounds(f)},
        {"start of the wrong size", {}, {{1, 2}, {1, 1}}, wideBounds(f)},
        {"zero spread", {}, {{1, -2, 0.5}, {0.1, 0, 0.1}}, wideBounds(f)},
        {"start outside the bounds", {}, {{100, -2, 0.5}, {0.1, 0.1, 0.1}}, wideBounds(f)},
        {"empty bounds", {}, start, {{0, 2}, {-3, -3}, {0, 1}}},
        {"infinite bounds", {}, start, {{0, 2}, {-3, INFINITY}, {0, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(tessan::fit::sampleEnsemble(f, c.bounds, c.start, c.options), std::invalid_argument)
            << c.label;
    }
    const auto nowhere = [](const double*) { return -std::numeric_limits<double>::infinity(); };
    EXPECT_THROW(tessan::fit::sampleEnsemble(nowhere, wideBounds(f), start, {}), std::runtime_error);
}

// A log-probability that fails (the plug-in, say) ends the run with its exception.
TEST(EnsembleSampler, PassesOnTheLogProbabilitysException) {
    const Normal3 f;
    std::atomic<int> calls{0};
    const auto failing = [&](const double* x) {
        if (++calls > 100) throw std::runtime_error("model failed");
        return f(x);
    };
    EnsembleOptions options;
    options.walkers = 8;
    tessan::fit::TaskPool pool(4);
    EXPECT_THROW(tessan::fit::sampleEnsemble(failing, wideBounds(f), {{1, -2, 0.5}, {0.1, 0.1, 0.1}}, options,
                                             runOn(pool)),
                 std::runtime_error);
}

}  // namespace
