/*
 * Rescales the uncertainties of a problem with a logarithmic measurement and turns mcmc down for
 * it. Both decisions rest on fitsLogarithm, where one such measurement is enough.
 */
#include "fit/results/log_objective.h"

#include <cmath>

namespace tessan::fit {

bool fitsLogarithm(const Problem& problem) {
    for (const Measurement& m : problem.measurements()) {
        if (m.objective == Objective::Log) return true;
    }
    return false;
}

size_t logPointsLeftOut(const Problem& problem) {
    size_t count = 0;
    for (size_t m = 0; m < problem.measurements().size(); ++m) count += problem.logLeftOut(m);
    return count;
}

void scaleLogUncertainties(const Problem& problem, Summary* summary) {
    // With no more points than varied parameters, n - p leaves no residual variance to scale by.
    if (!fitsLogarithm(problem) || summary->points <= summary->varied.size()) return;
    const double variance = summary->reducedChi2();
    if (!std::isfinite(variance)) return;
    // Call once per filled summary, since a second call multiplies again. The correlation stays as
    // it is because the factor cancels in it.
    for (double& sigma : summary->sigma) sigma *= std::sqrt(variance);
    for (double& c : summary->covariance) c *= variance;
}

std::string logObjectiveProblem(const Problem& problem, const std::string& method) {
    if (method == "mcmc" && fitsLogarithm(problem))
        return "mcmc samples exp(-chi^2/2), which needs dR that are standard errors; a log fit is unweighted";
    return "";
}

}  // namespace tessan::fit
