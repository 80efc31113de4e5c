// Angle scans: the footprint fraction against an independent numeric integral of the
// beam over the sample, the instrument's model against single-line and shifted-angle
// evaluations, and a synthetic laboratory measurement that a fit recovers.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/instrument_call.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/problem/instrument.h"
#include "fit/problem/problem.h"
#include "fit/results/log_objective.h"
#include "tests/fit/fit_fixture.h"

namespace {

using tessan::fit::FootprintShape;
using tessan::fit::HostSide;
using tessan::fit::Instrument;

// The fraction of a beam profile (a function of the distance u across the beam, mm)
// inside |u| < L sin θ / 2, by Simpson's rule over a wide range: independent of the
// closed forms.
double integratedFraction(FootprintShape shape, double thetaDegrees, double width, double length) {
    const double sigma = width / 2.3548200450309493;
    const auto profile = [&](double u) {
        if (shape == FootprintShape::Rectangular) return std::fabs(u) <= width / 2 ? 1.0 / width : 0.0;
        return std::exp(-u * u / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * tessan::fit::kPi));
    };
    const double half = length * std::sin(thetaDegrees * tessan::fit::kRadiansPerDegree) / 2;
    const auto integral = [&](double a, double b) {
        const int n = 20000;  // even
        const double h = (b - a) / n;
        double sum = profile(a) + profile(b);
        for (int i = 1; i < n; ++i) sum += profile(a + i * h) * (i % 2 ? 4 : 2);
        return sum * h / 3;
    };
    // The rectangular profile's edges are kinks: integrate up to them exactly.
    const double reach = shape == FootprintShape::Rectangular ? std::fmin(half, width / 2) : half;
    return integral(-reach, reach);
}

struct FootprintCase {
    const char* name;
    FootprintShape shape;
    double width, length;  // mm
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const FootprintCase& c, std::ostream* out) { *out << c.name; }

class Footprint : public testing::TestWithParam<FootprintCase> {};

TEST_P(Footprint, IsTheShareOfTheBeamOnTheSampleAtEveryAngle) {
    const FootprintCase& c = GetParam();
    for (double theta : {0.02, 0.1, 0.3, 0.6, 1.0, 2.5, 10.0}) {
        const double fraction = tessan::fit::footprintFraction(c.shape, theta, c.width, c.length);
        EXPECT_NEAR(fraction, integratedFraction(c.shape, theta, c.width, c.length), 2e-6) << theta;
        EXPECT_LE(fraction, 1.0);
    }
    EXPECT_EQ(tessan::fit::footprintFraction(c.shape, 0.0, c.width, c.length), 0.0);
    EXPECT_EQ(tessan::fit::footprintFraction(c.shape, -0.01, c.width, c.length), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Beams, Footprint,
    testing::Values(FootprintCase{"gaussianNarrow", FootprintShape::Gaussian, 0.1, 10},
                    FootprintCase{"gaussianWide", FootprintShape::Gaussian, 0.5, 20},
                    FootprintCase{"rectangularNarrow", FootprintShape::Rectangular, 0.1, 10},
                    FootprintCase{"rectangularWide", FootprintShape::Rectangular, 1.0, 5}),
    [](const testing::TestParamInfo<FootprintCase>& info) { return std::string(info.param.name); });

TEST(InstrumentResolution, AddsSpreadAndDivergenceInQuadrature) {
    // (dQ/Q)^2 = (dλ/λ)^2 + (dθ/tan θ)^2, written as the textbook has it.
    for (double theta : {0.05, 0.5, 3.0}) {
        const double q = tessan::fit::qOfTheta(theta, 1.5406);
        const double dTheta = 0.01 * tessan::fit::kRadiansPerDegree;
        const double expected =
            q * std::sqrt(0.002 * 0.002 + std::pow(dTheta / std::tan(theta * tessan::fit::kRadiansPerDegree), 2));
        EXPECT_NEAR(tessan::fit::instrumentResolution(theta, 1.5406, 0.01, 0.002), expected, 1e-12 * q) << theta;
    }
}

// 25 nm of platinum on silicon for Cu Kα, Tessan_imagAll, scale in counts per second.
std::vector<double> platinumFilm(double thickness = 250, double roughness = 5, double scale = 2e6,
                                 double background = 0.5) {
    return {1, scale, 0, 0, 20.07, 4.6e-7, background, 4, thickness, 137.5, 1.36e-5, roughness};
}

std::vector<double> angles(double from, double to, double step) {
    std::vector<double> theta;
    for (double t = from; t <= to + 1e-9; t += step) theta.push_back(t);
    return theta;
}

std::vector<double> model(const Instrument& instrument, const HostSide& side, const std::vector<double>& theta,
                          const std::vector<double>& film = platinumFilm()) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    std::vector<double> values;
    EXPECT_EQ(tessan::fit::computeInstrumentModel(*l.plugin, fit_fixture::function("Tessan_imagAll"), film, theta,
                                                  {}, instrument, side, &values),
              0);
    return values;
}

TEST(InstrumentModel, TwoLinesGiveTheWeightedMeanOfTheirCurves) {
    const std::vector<double> theta = angles(0.05, 3, 0.05);
    HostSide side;
    side.dTheta = 0.01;
    Instrument one, two, both;
    one.lines = {{1.54056, 1}};
    two.lines = {{1.54439, 1}};
    both.lines = {{1.54056, 1}, {1.54439, 0.5}};
    const std::vector<double> r1 = model(one, side, theta), r2 = model(two, side, theta), sum = model(both, side, theta);
    for (size_t i = 0; i < theta.size(); ++i)
        EXPECT_NEAR(sum[i], (r1[i] + 0.5 * r2[i]) / 1.5, 1e-12 * sum[i]) << theta[i];
    EXPECT_NE(r1[40], r2[40]);  // the lines' fringes differ where the test looks
}

TEST(InstrumentModel, FootprintScalesTheReflectedPartAndOffsetShiftsTheAngles) {
    const std::vector<double> theta = angles(0.02, 1.5, 0.02);
    Instrument plain, lit;
    plain.lines = lit.lines = {{1.5406, 1}};
    lit.footprint = FootprintShape::Gaussian;
    HostSide side, shifted;
    side.beamWidth = shifted.beamWidth = 0.1;
    side.sampleLength = shifted.sampleLength = 10;
    shifted.thetaOffset = 0.013;
    const double background = 0.5;
    const std::vector<double> r = model(plain, side, theta), f = model(lit, side, theta);
    for (size_t i = 0; i < theta.size(); ++i) {
        const double fraction = tessan::fit::footprintFraction(FootprintShape::Gaussian, theta[i], 0.1, 10);
        EXPECT_NEAR(f[i] - background, fraction * (r[i] - background), 1e-9 * r[i]) << theta[i];
    }
    // An offset is the same as measuring at θ + offset.
    std::vector<double> moved = theta;
    for (double& t : moved) t += 0.013;
    const std::vector<double> atOffset = model(lit, shifted, theta), atMoved = model(lit, side, moved);
    for (size_t i = 0; i < theta.size(); ++i) EXPECT_NEAR(atOffset[i], atMoved[i], 1e-12 * atMoved[i]);
}

// A laboratory scan of the platinum film: Cu Kα1 and Kα2, a Gaussian beam of 0.1 mm on a
// 10 mm sample, an angular zero 0.012° off, a divergence of 0.01°, counts drawn from the
// Poisson distribution with a fixed seed, 1 s per point.
tessan::fit::Measurement labScan(const std::vector<double>& start, tessan::fit::Objective objective) {
    Instrument instrument;
    instrument.lines = {{1.54056, 1}, {1.54439, 0.5}};
    instrument.footprint = FootprintShape::Gaussian;
    HostSide truth;
    truth.thetaOffset = 0.012;
    truth.dTheta = 0.01;
    truth.beamWidth = 0.1;
    truth.sampleLength = 10;
    const std::vector<double> theta = angles(0.01, 3, 0.005);
    const std::vector<double> rate = model(instrument, truth, theta, platinumFilm(252, 5.5));
    std::mt19937_64 engine(26);
    tessan::fit::Measurement m;
    m.function = &fit_fixture::function("Tessan_imagAll");
    m.coefficients = start;
    m.instrument = instrument;
    m.theta = theta;
    m.hostSide.dTheta = 0.01;
    m.hostSide.beamWidth = 0.08;
    m.hostSide.sampleLength = 10;
    m.objective = objective;
    for (size_t i = 0; i < theta.size(); ++i) {
        const double counts = double(std::poisson_distribution<long>(rate[i])(engine));
        m.q.push_back(tessan::fit::qOfTheta(theta[i], 1.54056));
        m.r.push_back(counts);
        m.dr.push_back(std::sqrt(std::max(counts, 1.0)));
    }
    m.source = "lab scan";
    return m;
}

struct RecoveryCase {
    const char* name;
    tessan::fit::Objective objective;
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const RecoveryCase& c, std::ostream* out) { *out << c.name; }

class LabScanRecovery : public testing::TestWithParam<RecoveryCase> {};

TEST_P(LabScanRecovery, FindsThicknessRoughnessOffsetAndBeamWithin2Sigma) {
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(labScan(platinumFilm(245, 7, 1.6e6, 1), GetParam().objective), &error))
        << error;
    for (const auto& [name, lo, hi] : {std::tuple{"thickness1", 220.0, 280.0}, {"roughness1", 1.0, 12.0},
                                       {"scale", 1e6, 4e6}, {"thetaOffset", -0.05, 0.05},
                                       {"beamWidth", 0.03, 0.3}, {"background", 0.0, 5.0}})
        ASSERT_TRUE(problem.vary(name, lo, hi, &error)) << error;
    ASSERT_TRUE(problem.validate(&error)) << error;
    fit_fixture::Loaded& l = fit_fixture::loaded();
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 0);
    tessan::fit::Summary s = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    tessan::fit::scaleLogUncertainties(problem, &s);
    ASSERT_EQ(s.stop, tessan::fit::StopReason::Converged) << s.message;
    const struct {
        const char* name;
        double truth;
    } expected[] = {{"thickness1", 252}, {"roughness1", 5.5}, {"thetaOffset", 0.012}, {"beamWidth", 0.1}};
    for (const auto& e : expected) {
        const size_t i = static_cast<size_t>(problem.indexOf(e.name));
        size_t k = 0;
        while (s.varied[k] != i) ++k;
        EXPECT_LT(std::fabs(s.values[i] - e.truth), 2 * s.sigma[k])
            << e.name << " = " << s.values[i] << " ± " << s.sigma[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Objectives, LabScanRecovery,
                         testing::Values(RecoveryCase{"chi2", tessan::fit::Objective::ChiSquared},
                                         RecoveryCase{"log", tessan::fit::Objective::Log}),
                         [](const testing::TestParamInfo<RecoveryCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LogObjective, LeavesOutPointsWithoutAPositiveRAndCountsThem) {
    // Counts of a scan whose high angles reach the background: some bins are empty, and
    // a background subtracted by hand leaves one below 0. A log fit needs no dR.
    tessan::fit::Measurement m;
    m.function = &fit_fixture::function("Tessan_imagAll");
    m.coefficients = platinumFilm();
    m.instrument.lines = {{1.5406, 1}};
    m.theta = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
    for (double t : m.theta) m.q.push_back(tessan::fit::qOfTheta(t, 1.5406));
    m.r = {9e5, 4e3, 0, 12, -2, 3};
    m.objective = tessan::fit::Objective::Log;
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    EXPECT_EQ(problem.logLeftOut(0), 2u);
    EXPECT_EQ(problem.window(0), (std::vector<size_t>{0, 1, 3, 5}));
    // The same points fitted as chi2 keep every point but need their dR.
    m.objective = tessan::fit::Objective::ChiSquared;
    EXPECT_FALSE(tessan::fit::Problem().addMeasurement(m, &error));
    EXPECT_NE(error.find("has no dR column"), std::string::npos) << error;
}

}  // namespace
