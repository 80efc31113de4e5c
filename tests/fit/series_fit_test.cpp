// A series of curves of one film whose thickness drifts: fitted one by one (warm starts
// in order, or independent fits at once), and jointly with shared parameters, each
// against a plain reference: a single fit of the same curve, and the same joint problem
// as one dense problem of labelled measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/joint_series.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/methods/series_fit.h"
#include "fit_fixture.h"

namespace {

using tessan::fit::Evaluator;
using tessan::fit::Problem;
using tessan::fit::Summary;

// Thickness 118, 122, 126, ... Å over the curves, roughnesses and scale fixed; every
// curve starts from 110 Å.
tessan::fit::Measurement drifting(size_t curve) {
    const double thickness = 118.0 + 4.0 * double(curve);
    return fit_fixture::synthetic(fit_fixture::oneLayerFilm(thickness, 4.2, 4.0, 3.0, 0.97),
                                  fit_fixture::oneLayerFilm(110.0, 4.2, 5.0, 4.0),
                                  fit_fixture::qGrid(70, 0.01, 0.22), {}, unsigned(40 + curve));
}

const std::vector<std::string> kVaried = {"thickness1", "roughness1", "roughnessBacking", "scale"};

std::vector<std::unique_ptr<Problem>> series(size_t curves) {
    std::vector<std::unique_ptr<Problem>> problems;
    std::string error;
    for (size_t c = 0; c < curves; ++c) {
        problems.push_back(std::make_unique<Problem>());
        EXPECT_TRUE(problems.back()->addMeasurement(drifting(c), &error)) << error;
        EXPECT_TRUE(problems.back()->vary("thickness1", 80, 180, &error));
        EXPECT_TRUE(problems.back()->vary("roughness1", 1, 10, &error));
        EXPECT_TRUE(problems.back()->vary("roughnessBacking", 1, 10, &error));
        EXPECT_TRUE(problems.back()->vary("scale", 0.8, 1.2, &error));
    }
    return problems;
}

std::vector<const Problem*> pointers(const std::vector<std::unique_ptr<Problem>>& problems) {
    std::vector<const Problem*> out;
    for (const auto& p : problems) out.push_back(p.get());
    return out;
}

// Equal to the last bit, NaN included (the unused resolutions).
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

double sigmaOf(const Summary& s, size_t parameter) {
    for (size_t k = 0; k < s.varied.size(); ++k)
        if (s.varied[k] == parameter) return s.sigma[k];
    return NAN;
}

Summary lm(const Evaluator& evaluator, const std::vector<double>& start) {
    tessan::fit::LevenbergMarquardtOptions options;
    options.start = start;
    return tessan::fit::fitLevenbergMarquardt(evaluator, options);
}

// Independent fits run concurrently must give each curve's single fit to the bit, and
// warm starts the single fit from the previous curve's values.
TEST(SeriesFitConcurrent, EachFitIsTheSingleFitFromItsStart) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const auto problems = series(5);
    for (tessan::fit::SeriesStart start :
         {tessan::fit::SeriesStart::Independent, tessan::fit::SeriesStart::WarmStart}) {
        tessan::fit::SeriesFitOptions options;
        options.start = start;
        options.threads = 3;
        const auto fits = tessan::fit::fitSeries(*l.plugin, pointers(problems), lm, options);
        ASSERT_EQ(fits.size(), problems.size());
        std::vector<double> previous;
        for (size_t c = 0; c < fits.size(); ++c) {
            ASSERT_TRUE(fits[c].fitted);
            const Summary& s = fits[c].summary;
            ASSERT_EQ(s.stop, tessan::fit::StopReason::Converged) << s.message;
            Evaluator alone(*l.plugin, *problems[c], 1);
            const Summary reference =
                lm(alone, start == tessan::fit::SeriesStart::WarmStart ? previous : std::vector<double>{});
            EXPECT_TRUE(sameBits(s.values, reference.values)) << "curve " << c;
            const size_t thickness = size_t(problems[c]->indexOf("thickness1"));
            EXPECT_NEAR(s.values[thickness], 118.0 + 4.0 * double(c), 3 * sigmaOf(s, thickness));
            previous.clear();
            for (size_t k : s.varied) previous.push_back(s.values[k]);
        }
    }
}

// A fit that stops at its limit is marked and the series goes on; strict leaves the
// curves after it unfitted (warm starts) or those not yet started (independent).
TEST(SeriesFit, StrictStopsAfterAFitThatDidNotConverge) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const auto problems = series(4);
    const Problem* limited = problems[1].get();
    const tessan::fit::SeriesMethod method = [limited](const Evaluator& e, const std::vector<double>& start) {
        tessan::fit::LevenbergMarquardtOptions options;
        options.start = start;
        if (&e.problem() == limited) options.maxEvaluations = 3;
        return tessan::fit::fitLevenbergMarquardt(e, options);
    };
    for (bool strict : {false, true}) {
        tessan::fit::SeriesFitOptions options;
        options.strict = strict;
        options.threads = 1;  // independent fits then start in order, like warm starts
        for (tessan::fit::SeriesStart start :
             {tessan::fit::SeriesStart::WarmStart, tessan::fit::SeriesStart::Independent}) {
            options.start = start;
            const auto fits = tessan::fit::fitSeries(*l.plugin, pointers(problems), method, options);
            EXPECT_EQ(fits[1].summary.stop, tessan::fit::StopReason::EvaluationLimit);
            EXPECT_TRUE(tessan::fit::hasValues(fits[1].summary));
            for (size_t c : {2u, 3u}) EXPECT_EQ(fits[c].fitted, !strict) << "curve " << c;
        }
    }
}

// The joint fit on one and on two threads, against the same problem built as labelled
// measurements that share the names and fitted densely; then each curve's own values against its single fit with
// the shared parameters held at the joint result.
TEST(JointSeriesFitConcurrent, MatchesTheDenseProblemAndTheFitsWithSharedValuesHeld) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const size_t curves = 4;
    const std::vector<std::string> shared = {"roughnessBacking", "scale"};
    const auto problems = series(curves);
    std::string error;
    ASSERT_TRUE(tessan::fit::checkSharedNames(*problems[0], shared, &error)) << error;
    std::vector<std::unique_ptr<Evaluator>> evaluators;
    std::vector<const Evaluator*> curvesOf;
    for (const auto& p : problems) {
        evaluators.push_back(std::make_unique<Evaluator>(*l.plugin, *p, 1));
        curvesOf.push_back(evaluators.back().get());
    }
    tessan::fit::JointSeriesOptions options;
    options.threads = 2;
    options.functionTolerance = options.parameterTolerance = 1e-14;
    // Central differences settle the optimum to rounding; forward ones (the default) to
    // about 1e-8, where rounding differences between runs would show.
    options.differences = tessan::fit::Differences::Central;
    const tessan::fit::JointSeriesFit joint = tessan::fit::fitJointSeries(curvesOf, shared, options);
    ASSERT_EQ(joint.summary.stop, tessan::fit::StopReason::Converged) << joint.summary.message;
    // The curves are evaluated on the pool and summed by Ceres on one thread: one thread
    // or two give the same fit (to rounding: Eigen's products vary in the last bits with
    // the alignment of Ceres's matrices from run to run, so that at these tolerances the
    // last step or two may fall either way).
    options.threads = 1;
    const tessan::fit::JointSeriesFit alone = tessan::fit::fitJointSeries(curvesOf, shared, options);
    EXPECT_NEAR(double(alone.summary.evaluations), double(joint.summary.evaluations),
                0.1 * double(joint.summary.evaluations));
    for (size_t c = 0; c < curves; ++c)
        for (size_t k : joint.curves[c].varied)
            EXPECT_NEAR(alone.curves[c].values[k], joint.curves[c].values[k],
                        1e-10 * std::abs(joint.curves[c].values[k]));

    Problem dense;
    for (size_t c = 0; c < curves; ++c) {
        tessan::fit::Measurement m = drifting(c);
        m.label = "c" + std::to_string(c);
        ASSERT_TRUE(dense.addMeasurement(m, &error)) << error;
    }
    for (const std::string& name : shared) ASSERT_TRUE(dense.share(name, &error)) << error;
    ASSERT_TRUE(dense.vary("roughnessBacking", 1, 10, &error)) << error;
    ASSERT_TRUE(dense.vary("scale", 0.8, 1.2, &error)) << error;
    for (size_t c = 0; c < curves; ++c) {
        const std::string label = "c" + std::to_string(c) + ".";
        ASSERT_TRUE(dense.vary(label + "thickness1", 80, 180, &error)) << error;
        ASSERT_TRUE(dense.vary(label + "roughness1", 1, 10, &error)) << error;
    }
    Evaluator denseEvaluator(*l.plugin, dense, 2);
    tessan::fit::LevenbergMarquardtOptions tight;
    tight.functionTolerance = tight.parameterTolerance = 1e-14;
    const Summary reference = tessan::fit::fitLevenbergMarquardt(denseEvaluator, tight);
    ASSERT_EQ(reference.stop, tessan::fit::StopReason::Converged) << reference.message;
    EXPECT_NEAR(joint.summary.chi2, reference.chi2, 1e-9 * reference.chi2);

    for (size_t c = 0; c < curves; ++c) {
        const Summary& curve = joint.curves[c];
        const Problem& p = *problems[c];
        for (const std::string& name : kVaried) {
            const bool isShared = name == "roughnessBacking" || name == "scale";
            const std::string denseName = isShared ? name : "c" + std::to_string(c) + "." + name;
            const size_t mine = size_t(p.indexOf(name)), theirs = size_t(dense.indexOf(denseName));
            EXPECT_NEAR(curve.values[mine], reference.values[theirs], 1e-6) << denseName;
            EXPECT_NEAR(sigmaOf(curve, mine), sigmaOf(reference, theirs), 1e-4 * sigmaOf(reference, theirs))
                << denseName;
        }
        // Own values with the shared ones held at the joint result.
        Problem held = p;
        for (const std::string& name : shared) {
            ASSERT_TRUE(held.hold(name, &error));
            ASSERT_TRUE(held.setValue(name, curve.values[size_t(p.indexOf(name))], &error));
        }
        Evaluator alone(*l.plugin, held, 1);
        const Summary single = tessan::fit::fitLevenbergMarquardt(alone, tight);
        for (const char* name : {"thickness1", "roughness1"}) {
            const size_t at = size_t(p.indexOf(name));
            EXPECT_NEAR(single.values[at], curve.values[at], 1e-6) << name << " of curve " << c;
        }
    }
}

TEST(JointSeriesFit, RefusesSharedNamesThatAreNotVariedParameters) {
    const auto problems = series(1);
    struct Case {
        std::vector<std::string> shared;
        const char* words;
    };
    for (const Case& c : {Case{{"thickness9"}, "unknown parameter 'thickness9'"},
                          Case{{"sld1"}, "shared parameter sld1 is held"},
                          Case{{"scale", "scale"}, "named twice"}}) {
        std::string error;
        EXPECT_FALSE(tessan::fit::checkSharedNames(*problems[0], c.shared, &error));
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
    }
}

}  // namespace
