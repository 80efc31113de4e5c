// What the cost functions and the iteration callback of a Ceres solve tell the method
// that runs it, and how its summary says why the solve stopped. Ceres-free, so that
// both solves (levenberg_marquardt.cpp, joint_series.cpp) word their stops alike.
#ifndef TESSAN_FIT_METHODS_SOLVE_STATE_H
#define TESSAN_FIT_METHODS_SOLVE_STATE_H

#include <chrono>
#include <cstdint>
#include <string>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/progress.h"
#include "fit/results/summary.h"

namespace tessan::fit {

struct SolveState {
    Evaluation failure;     // a plug-in failure ends the fit
    bool stopped = false;   // the callback ended it, at a limit or on request
    StopReason stop = StopReason::Converged;
};

// After a step of the solve, in its iteration callback: reports progress and false
// when the solve is to end at the current point, `state` saying why (a request through
// `progress`, or `used` evaluations reaching `maxEvaluations`).
bool continueAfterStep(const char* stage, int iteration, int64_t used, double chi2PerPoint,
                       std::chrono::steady_clock::time_point started, const ProgressCallback& progress,
                       int64_t maxEvaluations, SolveState* state);

// The summary's stop and message: a plug-in failure first, then the callback's stop,
// then the solver's own ending in its words (`converged` or not).
void recordStop(const SolveState& state, bool converged, const std::string& solverMessage,
                int64_t maxEvaluations, Summary* summary);

}  // namespace tessan::fit

#endif
