#include "fit/results/summary.h"

namespace tessan::fit {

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

}  // namespace tessan::fit
