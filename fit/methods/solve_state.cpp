#include "fit/methods/solve_state.h"

namespace tessan::fit {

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
