// Known films measured with seeded noise and fitted back: a catalogue of (truth,
// start, bounds, method) judged by one rule, the truth within 3 sigma of the fit, with
// held parameters untouched and varied ones inside their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fit/methods/differential_evolution.h"
#include "fit/methods/global_search.h"
#include "fit/evaluation/evaluator.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit_fixture.h"

namespace {

using tessan::fit::HostSide;
using tessan::fit::Summary;

// Fits noisy curves of known films and checks whether each method returns to the truth. A case
// gives truth, start, bounds and method; the test builds one Problem at the start and a second at
// the truth, then runs the chosen fit through an Evaluator. Since both problems share a layout,
// one index finds a fitted value and its true counterpart. The thick film is fitted three times
// from the same poor start: Levenberg-Marquardt must miss it, and the other two methods must find
// it.
struct Bound {
    const char* name;
    double lower, upper;
};

struct RecoveryCase {
    const char* label;
    std::vector<double> truth;
    HostSide truthSide;
    std::vector<double> start;
    HostSide startSide;
    size_t points;
    double qMax;
    std::vector<Bound> varied;
    const char* method;
    bool recovers;  // false: the method is expected to miss the truth from this start
};

// Sets only the offset and the constant width; the other fields keep their HostSide defaults.
HostSide side(double qOffset, double dQ) {
    HostSide s;
    s.qOffset = qOffset;
    s.dQ = dQ;
    return s;
}

const double kNoDQ = std::nan("");

// The thick film: a 380 Å layer whose fringes are 0.017 1/Å apart; from 250 Å the
// fringe pattern is matched to the wrong order, a local minimum.
// The parameter as test lists and failures show it: its label, not its bytes.
void PrintTo(const RecoveryCase& c, std::ostream* out) { *out << c.label; }

// What separates the starts is the fringe phase, Q times thickness. In lmNearbyStart 12 Å too much
// shifts it by at most 0.25 * 12 = 3 rad, just under half a fringe. In the thick film 130 Å too
// little shifts it by up to 0.2 * 130 = 26 rad, about four fringes, which a local method cannot
// step across.
const RecoveryCase kCases[] = {
    {"lmNearbyStart",
     fit_fixture::oneLayerFilm(120.0, 4.2, 4.0, 3.0, 1.0),
     side(2e-4, 0.004),
     fit_fixture::oneLayerFilm(132.0, 4.2, 4.4, 2.7, 0.9),
     side(0.0, 0.0036),
     120,
     0.25,
     {{"thickness1", 80, 160},
      {"roughness1", 1, 10},
      {"roughnessBacking", 1, 10},
      {"scale", 0.5, 1.5},
      {"qOffset", -0.002, 0.002},
      {"dQ", 0.001, 0.01}},
     "lm",
     true},
    {"lmPoorStartThickFilm",
     fit_fixture::oneLayerFilm(380.0, 3.5, 5.0, 3.0),
     side(0.0, kNoDQ),
     fit_fixture::oneLayerFilm(250.0, 2.5, 8.0, 3.0),
     side(0.0, kNoDQ),
     150,
     0.2,
     {{"thickness1", 100, 700}, {"sld1", 1, 6}, {"roughness1", 1, 15}},
     "lm",
     false},
    {"deAnywhereThickFilm",
     fit_fixture::oneLayerFilm(380.0, 3.5, 5.0, 3.0),
     side(0.0, kNoDQ),
     fit_fixture::oneLayerFilm(250.0, 2.5, 8.0, 3.0),
     side(0.0, kNoDQ),
     150,
     0.2,
     {{"thickness1", 100, 700}, {"sld1", 1, 6}, {"roughness1", 1, 15}},
     "de",
     true},
    {"globalAnywhereThickFilm",
     fit_fixture::oneLayerFilm(380.0, 3.5, 5.0, 3.0),
     side(0.0, kNoDQ),
     fit_fixture::oneLayerFilm(250.0, 2.5, 8.0, 3.0),
     side(0.0, kNoDQ),
     150,
     0.2,
     {{"thickness1", 100, 700}, {"sld1", 1, 6}, {"roughness1", 1, 15}},
     "global",
     true},
};

class FitRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(FitRecovery, FindsTheTruthWithin3SigmaOrMissesItAsExpected) {
    const RecoveryCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> q = fit_fixture::qGrid(c.points, 0.01, c.qMax);
    tessan::fit::Measurement m = fit_fixture::synthetic(c.truth, c.start, q, c.truthSide, 7);
    // The data were made with the truth's host side, but the fit must begin from the case's own
    // start.
    m.hostSide = c.startSide;
    tessan::fit::Measurement truthMeasurement = m;
    truthMeasurement.coefficients = c.truth;
    truthMeasurement.hostSide = c.truthSide;

    // The second problem is not fitted; it only supplies the expected values by index.
    tessan::fit::Problem problem, truth;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    ASSERT_TRUE(truth.addMeasurement(truthMeasurement, &error)) << error;
    for (const Bound& b : c.varied) ASSERT_TRUE(problem.vary(b.name, b.lower, b.upper, &error));
    ASSERT_TRUE(problem.validate(&error)) << error;

    tessan::fit::Evaluator evaluator(*l.plugin, problem, 0);
    Summary s;
    if (std::string(c.method) == "lm") {
        s = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    } else if (std::string(c.method) == "de") {
        tessan::fit::DifferentialEvolutionOptions options;
        options.seed = 3;
        s = tessan::fit::fitDifferentialEvolution(evaluator, options);
    } else {
        tessan::fit::GlobalSearchOptions options;
        // A fixed seed makes the random search repeat, so a case does not pass on one run and fail
        // on the next.
        options.seed = 3;
        s = tessan::fit::fitGlobalSearch(evaluator, options);
    }
    // Covers the points tried during the fit, which the bounds check on the final values below
    // cannot see.
    EXPECT_EQ(evaluator.pointsOutsideBounds(), 0);
    // This holds for the case meant to miss as well: it has to settle in a wrong minimum, not run
    // out of steps or fail.
    ASSERT_EQ(s.stop, tessan::fit::StopReason::Converged) << s.message;
    ASSERT_EQ(s.values.size(), problem.parameters().size());

    bool allWithin = true;
    for (size_t k = 0; k < s.varied.size(); ++k) {
        // Two numberings meet here: k counts the varied parameters and indexes sigma and
        // correlation, while i counts all parameters and indexes values.
        const size_t i = s.varied[k];
        const tessan::fit::Parameter& p = problem.parameters()[i];
        const double expected = truth.parameters()[i].value;
        EXPECT_GE(s.values[i], p.lower) << p.name;
        EXPECT_LE(s.values[i], p.upper) << p.name;
        // A sigma that is NaN or infinite counts as a miss; without this test an infinite one
        // would accept any value.
        const bool within = std::isfinite(s.sigma[k]) &&
                            std::fabs(s.values[i] - expected) <= 3 * s.sigma[k];
        if (c.recovers) {
            EXPECT_TRUE(within) << p.name << " = " << s.values[i] << " +- " << s.sigma[k]
                                << ", truth " << expected;
        }
        allWithin = allWithin && within;
    }
    // One varied parameter outside its 3 sigma is enough for an expected miss.
    if (!c.recovers) {
        EXPECT_FALSE(allWithin) << "the start was meant to be too poor";
    }
    for (size_t i = 0; i < s.values.size(); ++i) {
        if (problem.parameters()[i].varied) continue;
        const double start = problem.parameters()[i].value;
        // NaN never compares equal to itself, so a held width that was not given needs its own
        // check.
        if (std::isnan(start)) {
            EXPECT_TRUE(std::isnan(s.values[i]));
        } else {
            EXPECT_EQ(s.values[i], start) << problem.parameters()[i].name;  // bit-identical
        }
    }
    if (c.recovers) {
        // With the right model and noise this lies near 1. For 120 points and 6 varied parameters
        // its scatter is about sqrt(2 / 114) = 0.13, so 1.5 leaves ample room.
        EXPECT_LT(s.reducedChi2(), 1.5);
        for (size_t k = 0; k < s.varied.size(); ++k) {
            // The matrix is stored flat, row after row, so with 3 varied parameters the diagonal
            // sits at 0, 4 and 8.
            EXPECT_DOUBLE_EQ(s.correlation[k * s.varied.size() + k], 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FitRecovery, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
