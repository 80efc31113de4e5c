/*
 * Carries the reason a solve stops from its iteration callback to its summary. continueAfterStep
 * writes the reason into the SolveState when it returns false, and recordStop reads it once the
 * solve is over, so both must be given the same state.
 */
#include "fit/methods/solve_state.h"

namespace tessan::fit {

bool continueAfterStep(const char* stage, int iteration, int64_t used, double chi2PerPoint,
                       std::chrono::steady_clock::time_point started, const ProgressCallback& progress,
                       int64_t maxEvaluations, SolveState* state) {
    const auto end = [state](StopReason reason) {
        state->stopped = true;
        state->stop = reason;
        return false;
    };
    if (progress) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!progress(Progress{stage, iteration, used, chi2PerPoint, seconds}))
            return end(StopReason::Interrupted);
    }
    // Tested after the callback, so a request made at the same step is recorded as Interrupted.
    // With a limit of 500, a count of 499 goes on and 500 ends the solve.
    if (used >= maxEvaluations) return end(StopReason::EvaluationLimit);
    return true;
}

void recordStop(const SolveState& state, bool converged, const std::string& solverMessage,
                int64_t maxEvaluations, Summary* summary) {
    if (!state.failure.ok()) {
        markPluginFailure(summary, state.failure.code);
    } else if (state.stopped) {
        summary->stop = state.stop;
        summary->message = state.stop == StopReason::Interrupted
                               ? "stopped on request"
                               : "reached the limit of " + std::to_string(maxEvaluations) +
                                     " evaluations";
    } else {
        summary->stop = converged ? StopReason::Converged : StopReason::Failed;
        summary->message = solverMessage;
    }
}

}  // namespace tessan::fit
