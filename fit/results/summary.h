// What a fit gives back: the values, their uncertainties and why it stopped.
#ifndef TESSAN_FIT_SUMMARY_H
#define TESSAN_FIT_SUMMARY_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tessan::fit {

enum class StopReason {
    Converged,
    EvaluationLimit,
    GenerationLimit,  // a global search ended before its population converged
    Interrupted,  // the progress callback asked to stop
    Failed,       // the plug-in failed, or the method could not go on; see message
};

// "converged", "evaluation limit", "generation limit", "interrupted", "failed".
const char* stopReasonText(StopReason reason);

struct Summary {
    std::string method;  // "lm" or "de"
    StopReason stop = StopReason::Failed;
    std::string message;  // one sentence on why it stopped
    int pluginCode = 0;   // the plug-in's result code when it failed

    std::vector<double> values;  // every parameter of the problem, in its order
    std::vector<size_t> varied;  // indices into values of the varied parameters
    // Per varied parameter: 1 sigma from (J^T W J)^-1, NaN when it ends at a bound or
    // the data do not determine it.
    std::vector<double> sigma;
    std::vector<bool> atBound;
    // Over the varied parameters, row-major; rows and columns of parameters at a bound
    // are NaN.
    std::vector<double> covariance;
    std::vector<double> correlation;

    double chi2 = std::numeric_limits<double>::quiet_NaN();
    size_t points = 0;  // residuals: points inside the Q windows
    int64_t evaluations = 0;
    int iterations = 0;  // iterations or generations
    double seconds = 0.0;
    int threads = 1;

    double chi2PerPoint() const { return chi2 / static_cast<double>(points); }
    // chi2 / (n - p): near 1 when dR are true standard errors and the model fits.
    double reducedChi2() const {
        return chi2 / static_cast<double>(points - varied.size());
    }
};

}  // namespace tessan::fit

#endif
