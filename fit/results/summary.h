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

struct Summary;

// The summary of a fit that the plug-in ended with result code `code`.
void markPluginFailure(Summary* summary, int code);

struct Summary {
    std::string method;  // "lm" or "de"
    StopReason stop = StopReason::Failed;
    std::string message;  // one sentence on why it stopped
    int pluginCode = 0;   // the plug-in's result code when it failed

    std::vector<double> values;  // every parameter of the problem, in its order
    std::vector<size_t> varied;  // indices into values of the varied parameters
    // Per varied parameter: 1 sigma from (J^T W J)^-1 (Gauss-Newton), NaN when it ends
    // at a bound or the data do not determine it. It holds when the dR are true
    // standard errors.
    std::vector<double> sigma;
    // sigma x sqrt(chi^2 / (n - p)): for dR known only up to a common factor (unweighted
    // data, or a model that does not fit to within the dR).
    std::vector<double> sigmaScaled;
    // From the full Hessian of chi^2 by second differences, when asked for: follows the
    // curvature of chi^2 itself, which on a misfit differs from J^T W J. Empty unless
    // computed; NaN where sigma is.
    std::vector<double> sigmaHessian;
    std::vector<bool> atBound;
    // The Jacobian column is (numerically) zero, the parameter is one of a combination
    // the data cannot tell apart, or its sigma exceeds its bounds' width.
    std::vector<bool> notDetermined;
    // Over the varied parameters, row-major; rows and columns of parameters at a bound
    // or not determined are NaN. A parameter at a bound is part of the inverse (as if the
    // bound were not there), so the others' sigma include its correlation with them.
    std::vector<double> covariance;
    std::vector<double> correlation;
    // Some dR were taken as 1 (unweighted data): only sigmaScaled means anything.
    bool unweighted = false;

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
