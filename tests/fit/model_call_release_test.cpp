// Model curves computed again and again, as a long-running process fitting one data set
// after another does: the host keeps no wave of theirs afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <shared_mutex>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/model_call.h"
#include "fit_fixture.h"
#include "standin/host_state.h"

namespace {

// Checks that model curves, spin pairs and fit evaluators give back the host waves they use. The
// wave count is taken once before three rounds of work and once after them, and the two must
// agree. Each count is read under a shared lock on the host state's mutex, so the wave table
// cannot change under a writer while its size is read.
size_t hostWaves() {
    tessan::standin::Host::State& state = fit_fixture::loaded().host.state();
    std::shared_lock<std::shared_mutex> lock(state.mutex);
    return state.waves.size();
}

TEST(ModelCallRelease, RepeatedCurvesAndEvaluatorsLeaveNoWaveWithTheHost) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> film = fit_fixture::oneLayerFilm();
    const std::vector<double> q = fit_fixture::qGrid(40, 0.01, 0.2);
    const std::vector<double> dq(q.size(), 0.002);
    tessan::fit::HostSide side;
    // Eight leading numbers, then four for the one layer: 150 Å thick, SLD 8.0, magnetic SLD 4.8,
    // roughness 5.
    const std::vector<double> magnetic = {1, 1, 0, 0, 2.07, 0, 1e-7, 3, 150, 8.0, 4.8, 5};

    // Taken after the fixture is loaded, so waves it already holds count on both sides of the
    // comparison.
    const size_t before = hostWaves();
    std::vector<double> first, model, up, down;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(tessan::fit::computeModel(*l.plugin, fit_fixture::function(), film, q,
                                            dq, side, &model),
                  0);
        if (round == 0) first = model;
        EXPECT_EQ(model, first);  // the same curve from fresh waves each time
        ASSERT_EQ(tessan::fit::computeSpinPair(*l.plugin,
                                               fit_fixture::function("Tessan_bmagAll"), magnetic,
                                               q, dq, q, dq, side, &up, &down),
                  0);
        tessan::fit::Problem problem;
        tessan::fit::Measurement m =
            fit_fixture::synthetic(film, film, q, side, static_cast<unsigned>(round));
        std::string why;
        ASSERT_TRUE(problem.addMeasurement(m, &why)) << why;
        ASSERT_TRUE(problem.vary("thickness1", 100, 140, &why)) << why;
        // Scoped to the round: the evaluator is destroyed before the next round starts, and the
        // last one before the final count.
        tessan::fit::Evaluator evaluator(*l.plugin, problem, 2);
        std::vector<double> residuals(evaluator.residualCount());
        EXPECT_TRUE(evaluator.residuals(evaluator.start().data(), residuals.data()).ok());
    }
    EXPECT_TRUE(std::isfinite(up[0]) && std::isfinite(down[0]));
    EXPECT_EQ(hostWaves(), before);
}

}  // namespace
