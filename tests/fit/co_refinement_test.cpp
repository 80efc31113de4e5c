// Several measurements in one problem: a contrast pair sharing its film, and a spin pair
// fitted against the two curves of one Tessan_bmagAll call.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/evaluation/model_call.h"
#include "fit_fixture.h"

namespace {

using tessan::fit::Measurement;
using tessan::fit::Problem;
using tessan::fit::Summary;

// Silicon | 110 Å polymer | water of SLD `water`.
std::vector<double> polymerIn(double water, double thickness, double background) {
    // Positions carry the meaning: element 3 is the water's SLD, 4 the background and 6 the
    // thickness. The other elements are the same for both contrasts.
    return {1, 1.0, 2.07, water, background, 4.0, thickness, 1.2, 0.0, 3.5};
}

// The two coefficient sets differ only in thickness, 110 against 100, and the test expects the fit
// to arrive at 110. Each contrast passes its own seed.
Measurement contrast(const char* label, double water, double background, unsigned seed) {
    const std::vector<double> q = fit_fixture::qGrid(90, 0.008, 0.2);
    Measurement m = fit_fixture::synthetic(polymerIn(water, 110, background),
                                           polymerIn(water, 100, background), q, {}, seed);
    m.label = label;
    return m;
}

// Fits the shared thickness1, sld1, roughness1 and each measurement's background (the
// water's SLD is each measurement's own too, held); returns the fit and the index of
// thickness1.
Summary fit(Problem& problem, size_t* thickness) {
    std::string error;
    EXPECT_TRUE(problem.shareAllExcept({"background", "sldBacking"}, &error)) << error;
    EXPECT_TRUE(problem.vary("thickness1", 60, 160, &error)) << error;
    EXPECT_TRUE(problem.vary("sld1", 0.2, 3, &error)) << error;
    EXPECT_TRUE(problem.vary("roughness1", 1, 10, &error)) << error;
    // The loop runs over a copy, so it stays valid whatever vary() does to the problem's own list.
    for (const tessan::fit::Parameter& p : std::vector<tessan::fit::Parameter>(problem.parameters())) {
        // Matching the ending finds a plain "background" as well as "d2o.background". The length
        // test must come first: for a shorter name size() - 10 would wrap round and compare()
        // would throw.
        if (p.name.size() >= 10 && p.name.compare(p.name.size() - 10, 10, "background") == 0) {
            EXPECT_TRUE(problem.vary(p.name, 1e-8, 1e-5, &error)) << error;
        }
    }
    EXPECT_TRUE(problem.validate(&error)) << error;
    fit_fixture::Loaded& l = fit_fixture::loaded();
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 0);
    const Summary s = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    EXPECT_EQ(tessan::fit::StopReason::Converged, s.stop) << s.message;
    *thickness = static_cast<size_t>(problem.indexOf("thickness1"));
    return s;
}

// sigma runs parallel to varied, not to the full parameter list, so the parameter's index has to
// be looked up there first. A parameter that was not varied gives NaN, which fails every
// comparison in the tests.
double sigmaOf(const Summary& s, size_t index) {
    for (size_t k = 0; k < s.varied.size(); ++k)
        if (s.varied[k] == index) return s.sigma[k];
    return NAN;
}

TEST(CoRefinement, ContrastPairFixesTheSharedThicknessTighterThanEitherAlone) {
    // The same two measurements go into the joint and the single problems, so the sigmas compared
    // at the end come from identical data.
    const Measurement d2o = contrast("d2o", 6.36, 3e-7, 11), h2o = contrast("h2o", -0.56, 1e-6, 12);
    std::string error;
    Problem joint, d2oAlone, h2oAlone;
    ASSERT_TRUE(joint.addMeasurement(d2o, &error)) << error;
    ASSERT_TRUE(joint.addMeasurement(h2o, &error)) << error;
    ASSERT_TRUE(d2oAlone.addMeasurement(d2o, &error)) << error;
    ASSERT_TRUE(h2oAlone.addMeasurement(h2o, &error)) << error;
    // One shared film, a background per measurement.
    ASSERT_GE(joint.indexOf("d2o.background"), 0);
    ASSERT_GE(joint.indexOf("h2o.sldBacking"), 0);  // before sharing

    size_t t = 0, td = 0, th = 0;
    // fit() changes the problem it is given, sharing parameters and setting ranges, so the checks
    // on joint below see its state after sharing.
    const Summary both = fit(joint, &t), onlyD2o = fit(d2oAlone, &td), onlyH2o = fit(h2oAlone, &th);
    // Sharing replaces the labelled thicknesses by one "thickness1", whose two targets are the two
    // measurements. The backgrounds keep their labels.
    EXPECT_EQ(-1, joint.indexOf("h2o.thickness1"));
    EXPECT_GE(joint.indexOf("h2o.background"), 0);
    EXPECT_EQ(2u, joint.parameters()[t].targets.size());
    EXPECT_EQ(joint.residualCount(), both.points);
    const double sigma = sigmaOf(both, t);
    EXPECT_NEAR(110, both.values[t], 3 * sigma);
    // Both curves constrain the one thickness, so its error must be smaller than from either curve
    // alone.
    EXPECT_LT(sigma, sigmaOf(onlyD2o, td));
    EXPECT_LT(sigma, sigmaOf(onlyH2o, th));
}

// Air | 150 Å iron-like layer, magnetic SLD 4.8 | silicon, in the magnetic layout.
std::vector<double> ironFilm(double thickness, double sld, double msld, double roughness) {
    // In this layout element 6 is the background, and elements 8 to 11 are the layer's thickness,
    // SLD, magnetic SLD and roughness.
    return {1, 1.0, 0.0, 0.0, 2.07, 0.0, 2e-7, 4.0, thickness, sld, msld, roughness};
}

TEST(CoRefinement, SpinPairRecoversItsMagneticSld) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const tessan::fit::FitFunction& bmag = fit_fixture::function("Tessan_bmagAll");
    const std::vector<double> q = fit_fixture::qGrid(80, 0.006, 0.15);
    std::vector<double> dq;
    for (double v : q) dq.push_back(0.04 * v);
    std::vector<double> up, down;
    // These noise-free curves come from the true film, 150, 8.0, 4.8 and 6; the measurement below
    // starts its fit from 140, 7.6, 4.0 and 5.
    ASSERT_EQ(0, tessan::fit::computeSpinPair(*l.plugin, bmag, ironFilm(150, 8.0, 4.8, 6), q, dq, q, dq,
                                              {}, &up, &down));
    // One engine serves both curves in turn, so reordering the draws in the loop changes the data
    // of both.
    std::mt19937_64 engine(5);
    std::normal_distribution<double> gauss(0.0, 1.0);
    Measurement m;
    m.label = "fe";
    m.function = &bmag;
    m.coefficients = ironFilm(140, 7.6, 4.0, 5);
    m.q = q;
    m.dq = dq;
    m.spinDown.q = q;
    m.spinDown.dq = dq;
    for (size_t i = 0; i < q.size(); ++i) {
        // The error is 3 % of the signal plus a floor that keeps it above zero where the curve
        // fades: a reflectivity of 1e-6 gets 1.3e-7. It must be pushed before the point, which
        // scales its noise by dr.back().
        m.dr.push_back(0.03 * up[i] + 1e-7);
        m.r.push_back(up[i] + m.dr.back() * gauss(engine));
        m.spinDown.dr.push_back(0.03 * down[i] + 1e-7);
        m.spinDown.r.push_back(down[i] + m.spinDown.dr.back() * gauss(engine));
    }
    // The spin-up and spin-down curves differ: the magnetic SLD shows.
    EXPECT_GT(std::fabs(up[20] - down[20]), 0.1 * up[20]);
    // Curves on different Q (here the spin-down curve on every other point) get the
    // same values as curves that share their Q and are computed in one go.
    std::vector<double> qHalf, dqHalf, upAgain, downHalf;
    // Every second point is kept, so element i here is element 2i of the full grid, as the
    // comparison below relies on.
    for (size_t i = 0; i < q.size(); i += 2) qHalf.push_back(q[i]), dqHalf.push_back(dq[i]);
    ASSERT_EQ(0, tessan::fit::computeSpinPair(*l.plugin, bmag, ironFilm(150, 8.0, 4.8, 6), q, dq, qHalf,
                                              dqHalf, {}, &upAgain, &downHalf));
    // Compared exactly, without tolerance: the way the pair is computed must not change a single
    // bit.
    EXPECT_EQ(up, upAgain);
    for (size_t i = 0; i < qHalf.size(); ++i) EXPECT_EQ(down[2 * i], downHalf[i]) << i;

    Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    EXPECT_EQ(2 * q.size(), problem.residualCount());
    for (const char* name : {"fe.thickness1", "fe.sld1", "fe.msld1", "fe.roughness1"}) {
        const double v = problem.parameters()[problem.indexOf(name)].value;
        // Half to one and a half times the start leaves the truth inside each range: a thickness
        // from 140 may move between 70 and 210, a magnetic SLD from 4.0 between 2 and 6.
        ASSERT_TRUE(problem.vary(name, 0.5 * v, 1.5 * v, &error)) << error;
    }
    ASSERT_TRUE(problem.validate(&error)) << error;
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 0);
    // One spin-pair measurement becomes two datasets. The spin-down residuals follow the spin-up
    // ones, so their offset is the number of spin-up points.
    ASSERT_EQ(2u, evaluator.datasets().size());
    EXPECT_EQ("fe.down", evaluator.datasets()[1].label);
    EXPECT_EQ(q.size(), evaluator.datasets()[1].offset);
    const Summary s = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    ASSERT_EQ(tessan::fit::StopReason::Converged, s.stop) << s.message;
    // The order must match s.varied, that is thickness, SLD, magnetic SLD, roughness; sigma[2]
    // below is therefore the magnetic SLD's.
    const double truth[] = {150, 8.0, 4.8, 6};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(truth[k], s.values[s.varied[k]], 3 * s.sigma[k]) << problem.parameters()[s.varied[k]].name;
    }
    EXPECT_LT(s.sigma[2], 0.1);
    EXPECT_LT(s.reducedChi2(), 1.5);
}

TEST(CoRefinement, SpinPairRefusals) {
    const tessan::fit::FitFunction& bmag = fit_fixture::function("Tessan_bmagAll");
    Measurement m;
    m.function = &bmag;
    m.coefficients = ironFilm(150, 8, 4.8, 6);
    m.q = {0.01, 0.02};
    m.r = {0.5, 0.1};
    m.dr = {0.01, 0.01};
    std::string error;
    Problem p;
    // The function needs two curves, but spinDown is still empty.
    EXPECT_FALSE(p.addMeasurement(m, &error));
    EXPECT_NE(std::string::npos, error.find("spin-down")) << error;
    // Now the spin-down curve has resolution widths while m.dq is empty, and the pair must agree
    // on having them.
    m.spinDown = {m.q, m.r, m.dr, {0.001, 0.002}, {}, "down.dat"};
    EXPECT_FALSE(p.addMeasurement(m, &error));
    EXPECT_NE(std::string::npos, error.find("both or neither")) << error;
    Measurement single = fit_fixture::synthetic(polymerIn(6.36, 110, 1e-7), polymerIn(6.36, 110, 1e-7),
                                                {0.01, 0.02, 0.03}, {}, 1);
    // The reverse case: a spin-down curve attached to a measurement whose function computes only
    // one curve.
    single.spinDown = m.spinDown;
    EXPECT_FALSE(p.addMeasurement(single, &error));
    EXPECT_NE(std::string::npos, error.find("only Tessan_bmagAll")) << error;
}

}  // namespace
