// The fit's Jacobian and its spread evaluation against plain reference computations:
// every column (analytic for scale and background, forward or central differences for
// the rest, evaluations cut into point ranges on several threads) against central
// differences of whole evaluations, for every fittable function, smeared and not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/jacobian.h"
#include "fit/evaluation/linear_columns.h"
#include "fit/evaluation/model_call.h"
#include "fit_fixture.h"

namespace {

using tessan::fit::Measurement;

// Data 5 % above the model of `coefficients`, so that the residuals are not 0.
Measurement offModel(const char* function, std::vector<double> coefficients,
                     const std::vector<double>& q, const tessan::fit::HostSide& side) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const tessan::fit::FitFunction& f = fit_fixture::function(function);
    Measurement m;
    m.function = &f;
    m.coefficients = coefficients;
    m.hostSide = side;
    m.q = q;
    std::vector<double> up, down;
    if (f.spinPair) {
        EXPECT_EQ(0, tessan::fit::computeSpinPair(*l.plugin, f, coefficients, q, {}, q, {}, side,
                                                  &up, &down));
        m.spinDown.q = q;
        for (double v : down) {
            m.spinDown.r.push_back(1.05 * v);
            m.spinDown.dr.push_back(0.03 * v + 1e-7);
        }
    } else {
        EXPECT_EQ(0, tessan::fit::computeModel(*l.plugin, f, coefficients, q, {}, side, &up));
    }
    for (double v : up) {
        m.r.push_back(1.05 * v);
        m.dr.push_back(0.03 * v + 1e-7);
    }
    return m;
}

tessan::fit::HostSide smearedBy(double dQPercent) {
    tessan::fit::HostSide side;
    side.dQPercent = dQPercent;
    return side;
}

struct JacobianCase {
    const char* label;
    std::vector<Measurement> (*measurements)();
    std::vector<const char*> varied;  // each between 0.5 and 2 times its value, or as below
    std::vector<const char*> linear;  // those with an analytic column
    const char* kink = "";            // a parameter at a kink of the model, not compared
    bool share = false;               // several measurements share all but their background
};

void PrintTo(const JacobianCase& c, std::ostream* out) { *out << c.label; }

const std::vector<double> kFilm = fit_fixture::oneLayerFilm(150.0, 3.0, 4.0, 3.0, 0.95, 3e-7);

const JacobianCase kCases[] = {
    {"realSmeared",
     [] { return std::vector<Measurement>{offModel("TessanAll", kFilm, fit_fixture::qGrid(90, 0.01, 0.25), smearedBy(5))}; },
     {"scale", "background", "thickness1", "roughness1", "dQPercent"},
     {"scale", "background"}},
    {"realUnsmeared",
     [] { return std::vector<Measurement>{offModel("TessanAll", kFilm, fit_fixture::qGrid(90, 0.01, 0.25), {})}; },
     {"scale", "background", "thickness1"},
     {"scale", "background"}},
    // Unsmeared the model adds |background|: the column changes sign with it.
    {"realUnsmearedNegativeBackground",
     [] {
         std::vector<double> film = kFilm;
         film[4] = -3e-7;
         return std::vector<Measurement>{offModel("TessanAll", film, fit_fixture::qGrid(90, 0.01, 0.25), {})};
     },
     {"scale", "background", "thickness1"},
     {"scale", "background"}},
    {"absorbingSmeared",
     [] {
         return std::vector<Measurement>{offModel("Tessan_imagAll",
                                                  {1, 1.1, 0.0, 0.0, 2.07, 4.7e-9, 2e-7, 3.0, 200.0, 6.3, 2e-7, 5.0},
                                                  fit_fixture::qGrid(120, 0.01, 0.3), smearedBy(4))};
     },
     {"scale", "background", "thickness1", "isld1"},
     {"scale", "background"}},
    // Smeared on the host side, both curves in one call that stays whole (in the first
    // part) while another measurement's points are cut.
    {"spinPairSmeared",
     [] {
         Measurement pair = offModel("Tessan_bmagAll",
                                     {1, 0.9, 0.0, 0.0, 2.07, 0.0, 2e-7, 4.0, 150.0, 8.0, 4.8, 6.0},
                                     fit_fixture::qGrid(70, 0.006, 0.15), smearedBy(4));
         Measurement plain = offModel("TessanAll", kFilm, fit_fixture::qGrid(90, 0.01, 0.25), {});
         pair.label = "fe";
         plain.label = "si";
         return std::vector<Measurement>{pair, plain};
     },
     {"fe.scale", "fe.background", "fe.thickness1", "fe.msld1", "si.thickness1"},
     {"fe.scale", "fe.background"}},
    // One scale for two measurements, one of them with fewer points than the parts, so
    // that some parts hold none of its points.
    {"sharedScaleShortMeasurement",
     [] {
         Measurement a = offModel("TessanAll", kFilm, fit_fixture::qGrid(90, 0.01, 0.25), smearedBy(5));
         Measurement b = offModel("TessanAll", kFilm, fit_fixture::qGrid(5, 0.02, 0.1), {});
         a.label = "a";
         b.label = "b";
         return std::vector<Measurement>{a, b};
     },
     {"scale", "a.background", "thickness1"},
     {"scale", "a.background"},
     "",
     true},
    // A background of 0 unsmeared has no derivative; its column is differenced, and
    // the others stay analytic.
    {"unsmearedZeroBackground",
     [] {
         std::vector<double> film = kFilm;
         film[4] = 0.0;
         return std::vector<Measurement>{offModel("TessanAll", film, fit_fixture::qGrid(90, 0.01, 0.25), {})};
     },
     {"scale", "background", "thickness1"},
     {"scale"},
     "background"},
};

class FitJacobian : public ::testing::TestWithParam<JacobianCase> {};

TEST_P(FitJacobian, MatchesCentralDifferencesOfWholeEvaluations) {
    const JacobianCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    tessan::fit::Problem problem;
    std::string error;
    for (Measurement& m : c.measurements()) ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    if (c.share) {
        ASSERT_TRUE(problem.shareAllExcept({"background"}, &error)) << error;
    }
    for (const char* name : c.varied) {
        const double v = problem.parameters()[static_cast<size_t>(problem.indexOf(name))].value;
        const double lo = std::min(0.5 * v, 2 * v), hi = std::max(0.5 * v, 2 * v);
        ASSERT_TRUE(v == 0 ? problem.vary(name, -1e-6, 1e-6, &error) : problem.vary(name, lo, hi, &error))
            << error;
    }
    ASSERT_TRUE(problem.validate(&error)) << error;
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 6);
    ASSERT_GT(evaluator.partsFor(1), 1u);
    const size_t n = evaluator.residualCount(), p = evaluator.variedCount();
    const std::vector<double> x = evaluator.start();

    // A point's model does not depend on the call it is computed in, so cutting the
    // points changes no bit, and a fit's result not the number of its threads.
    std::vector<double> r(n), spread(n, NAN);
    ASSERT_TRUE(evaluator.residuals(x.data(), r.data()).ok());
    ASSERT_TRUE(tessan::fit::spreadResiduals(evaluator, x.data(), spread.data()).ok());
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(spread[i], r[i]) << i;

    const tessan::fit::LinearColumns linear(evaluator);
    for (size_t k = 0; k < p; ++k) {
        const std::string& name = problem.parameters()[evaluator.varied()[k]].name;
        const bool expected = std::find(c.linear.begin(), c.linear.end(), name) != c.linear.end();
        std::vector<double> column(n * p);
        EXPECT_EQ(linear.linear(k) && linear.fill(k, x.data(), r.data(), column.data(), p), expected)
            << name;
    }

    // The reference: central differences of whole evaluations on the calling thread.
    std::vector<double> reference(n * p), plus(n), minus(n);
    for (size_t k = 0; k < p; ++k) {
        std::vector<double> at = x;
        const double h = 1e-5 * std::max(std::fabs(x[k]), evaluator.scaleFloors()[k]);
        at[k] = x[k] + h;
        ASSERT_TRUE(evaluator.residuals(at.data(), plus.data()).ok());
        at[k] = x[k] - h;
        ASSERT_TRUE(evaluator.residuals(at.data(), minus.data()).ok());
        for (size_t i = 0; i < n; ++i) reference[i * p + k] = (plus[i] - minus[i]) / (2 * h);
    }
    for (const auto differences : {tessan::fit::Differences::Forward, tessan::fit::Differences::Central}) {
        std::vector<double> jacobian(n * p, NAN);
        ASSERT_TRUE(tessan::fit::finiteDifferenceJacobian(evaluator, x.data(), r.data(), jacobian.data(),
                                                          differences)
                        .ok());
        for (size_t k = 0; k < p; ++k) {
            if (problem.parameters()[evaluator.varied()[k]].name == c.kink) continue;
            double largest = 0, off = 0;
            for (size_t i = 0; i < n; ++i) {
                largest = std::max(largest, std::fabs(reference[i * p + k]));
                off = std::max(off, std::fabs(jacobian[i * p + k] - reference[i * p + k]));
            }
            EXPECT_LE(off, 1e-5 * largest)
                << problem.parameters()[evaluator.varied()[k]].name
                << (differences == tessan::fit::Differences::Forward ? " forward" : " central");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FitJacobian, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
