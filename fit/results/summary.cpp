/*
 * Gives a stop reason its display text and records a plug-in failure in a summary.
 */
#include "fit/results/summary.h"

namespace tessan::fit {

// Failed leaves the switch and shares the last return with any value outside the enumeration.
const char* stopReasonText(StopReason reason) {
    switch (reason) {
        case StopReason::Converged:
            return "converged";
        case StopReason::EvaluationLimit:
            return "evaluation limit";
        case StopReason::GenerationLimit:
            return "generation limit";
        case StopReason::Interrupted:
            return "interrupted";
        case StopReason::Failed:
            break;
    }
    return "failed";
}

// Sets only the stop reason, code and message; whatever else the summary already holds stays.
void markPluginFailure(Summary* summary, int code) {
    summary->stop = StopReason::Failed;
    summary->pluginCode = code;
    summary->message = "the plug-in failed with code " + std::to_string(code);
}

}  // namespace tessan::fit
