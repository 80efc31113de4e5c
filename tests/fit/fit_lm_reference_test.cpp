// Levenberg-Marquardt against optima recorded with an earlier, slower configuration of
// the same minimiser (cubic line search with a Jacobian at every trial point, central
// differences for every column, the covariance's Jacobian computed anew), run until
// its steps changed chi^2 by less than 1e-15: however few evaluations reach it, the
// optimum must stay within 1e-6 (values), 1e-9 (chi^2) and 1 % (sigma).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit_fixture.h"

namespace {

struct Bounds {
    const char* name;
    double lower, upper;
};

struct ReferenceCase {
    const char* label;
    std::function<tessan::fit::Measurement()> measurement;
    std::vector<Bounds> varied;
    // Recorded: the varied values, chi^2 and sigma, in the order of `varied`.
    std::vector<double> values;
    double chi2;
    std::vector<double> sigma;
    // Evaluations the earlier configuration took to its own, looser stop; a fit now
    // takes at most 60 % of them.
    int64_t earlierEvaluations;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.label; }

// Platinum on silicon in two halves of different density, fitted with one layer from
// far off inside wide bounds, smeared at 5 % dQ/Q: the model cannot reach the data
// (chi^2 per point 40 with dR = 3 % of R), as a real measurement's often cannot.
tessan::fit::Measurement misfitPlatinum() {
    const std::vector<double> measured = {2,    1.29, 0.0, 2.07, 3e-7, 3.1, 240.0, 7.3,
                                          0.0,  12.6, 245.6, 5.2, 0.0,  6.0};
    tessan::fit::HostSide side;
    side.dQPercent = 5.0;
    tessan::fit::Measurement m = fit_fixture::synthetic(
        measured, {1, 1.2, 0.0, 2.07, 1e-6, 8.0, 450.0, 6.0, 0.0, 6.0},
        fit_fixture::qGrid(260, 0.008, 0.3), side, 29);
    m.hostSide = side;
    return m;
}

// Platinum on silicon from 10 % off, with the host's qOffset and dQ varied.
tessan::fit::Measurement platinumTenPercentOff() {
    const std::vector<double> truth = {1, 1.0, 0.0, 2.07, 3e-7, 4.0, 180.0, 6.3, 0.0, 6.0};
    tessan::fit::HostSide side;
    side.qOffset = 4e-4;
    side.dQ = 0.0035;
    tessan::fit::Measurement m = fit_fixture::synthetic(
        truth, {1, 0.9, 0.0, 2.07, 3e-7, 4.4, 198.0, 6.3, 0.0, 5.4},
        fit_fixture::qGrid(260, 0.008, 0.3), side, 17);
    m.hostSide.qOffset = 4.4e-4;
    m.hostSide.dQ = 0.00385;
    return m;
}

// Unsmeared, where the model holds |background|.
tessan::fit::Measurement thickFilmUnsmeared() {
    return fit_fixture::synthetic(fit_fixture::oneLayerFilm(380.0, 3.5, 5.0, 3.0, 0.95, 4e-7),
                                  fit_fixture::oneLayerFilm(350.0, 3.0, 7.0, 3.0, 1.1, 1e-6),
                                  fit_fixture::qGrid(100, 0.01, 0.2), {}, 11);
}

const ReferenceCase kReferences[] = {
    {"misfitPlatinumFarStart",
     misfitPlatinum,
     {{"thickness1", 100, 1000},
      {"sld1", 1, 10},
      {"roughness1", 0, 30},
      {"roughnessBacking", 0, 30},
      {"scale", 0.1, 5},
      {"background", 0, 1e-4}},
     {485.15939490500119, 6.6296937136061418, 8.7202918103152687, 11.556991607272536, 1.1204455293596536, 7.293764400472792e-07},
     10462.847630911172,
     {0.10782470686728253, 0.014464496382654993, 0.040680212111603373, 0.1250687556410357, 0.0076093242736856035, 1.2226449314453908e-08},
     181},
    {"platinumTenPercentOff",
     platinumTenPercentOff,
     {{"thickness1", 120, 240},
      {"roughness1", 1, 12},
      {"roughnessBacking", 1, 12},
      {"scale", 0.6, 1.4},
      {"qOffset", -2e-3, 2e-3},
      {"dQ", 5e-4, 1e-2}},
     {179.98041182180879, 6.0372692548637357, 3.9005920311468016, 0.99840103466071828, 0.00042494815452289873, 0.0035473316391860525},
     267.95221929855342,
     {0.057328651711677669, 0.065738424895588163, 0.10279586877126166, 0.0051372869912518814, 2.9997161930473036e-05, 7.1806974736275171e-05},
     194},
    {"thickFilmUnsmeared",
     thickFilmUnsmeared,
     {{"thickness1", 100, 700},
      {"sld1", 1, 6},
      {"roughness1", 1, 15},
      {"scale", 0.5, 1.5},
      {"background", 0, 1e-5}},
     {379.93142435408419, 3.4993394413079857, 5.1330762633566263, 0.95004294770451458, 4.3770136453217919e-07},
     86.507477009326749,
     {0.086244120909664934, 0.011811558216990039, 0.11853373649430191, 0.0099772535699039905, 4.0619428008184117e-08},
     140},
};

class FitLevenbergMarquardtReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(FitLevenbergMarquardtReference, KeepsTheRecordedOptimumInFewerEvaluations) {
    const ReferenceCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(c.measurement(), &error)) << error;
    for (const Bounds& b : c.varied) ASSERT_TRUE(problem.vary(b.name, b.lower, b.upper, &error)) << error;
    ASSERT_TRUE(problem.validate(&error)) << error;
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 4);
    const tessan::fit::Summary s = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    ASSERT_EQ(s.stop, tessan::fit::StopReason::Converged) << s.message;
    std::string got = "values";
    char text[40];
    for (size_t k = 0; k < c.varied.size(); ++k) {
        std::snprintf(text, sizeof text, " %.17g", s.values[static_cast<size_t>(problem.indexOf(c.varied[k].name))]);
        got += text;
    }
    std::snprintf(text, sizeof text, " chi2 %.17g sigma", s.chi2);
    got += text;
    // sigma is in the problem's order of the varied parameters.
    const std::vector<size_t> order = problem.variedIndices();
    const auto sigmaOf = [&](const char* name) {
        const size_t index = static_cast<size_t>(problem.indexOf(name));
        for (size_t k = 0; k < order.size(); ++k) {
            if (order[k] == index) return s.sigma[k];
        }
        return std::nan("");
    };
    for (const Bounds& b : c.varied) {
        std::snprintf(text, sizeof text, " %.17g", sigmaOf(b.name));
        got += text;
    }
    SCOPED_TRACE(got + " in " + std::to_string(s.evaluations) + " evaluations");
    for (size_t k = 0; k < c.varied.size(); ++k) {
        const double value = s.values[static_cast<size_t>(problem.indexOf(c.varied[k].name))];
        EXPECT_NEAR(value, c.values[k], 1e-6 * std::fabs(c.values[k])) << c.varied[k].name;
        EXPECT_NEAR(sigmaOf(c.varied[k].name), c.sigma[k], 1e-2 * c.sigma[k]) << c.varied[k].name;
    }
    EXPECT_NEAR(s.chi2, c.chi2, 1e-9 * c.chi2);
    EXPECT_LE(double(s.evaluations), 0.6 * double(c.earlierEvaluations));
}

INSTANTIATE_TEST_SUITE_P(Table, FitLevenbergMarquardtReference, ::testing::ValuesIn(kReferences),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
