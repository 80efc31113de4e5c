// What a fit of log10 R (fit/problem/problem.h, Objective::Log) changes in its results.
// Its residuals are unweighted, so (JᵀJ)⁻¹ alone has no scale: the covariance is
// multiplied by the residual variance s² = Σ r² / (n − p), and every σ by s, the usual
// estimate when the errors are unknown. The posterior exp(−χ²/2) of the sampler needs
// standard errors, so a log fit is not sampled.
#ifndef TESSAN_FIT_RESULTS_LOG_OBJECTIVE_H
#define TESSAN_FIT_RESULTS_LOG_OBJECTIVE_H

#include <string>

#include "fit/problem/problem.h"
#include "fit/results/summary.h"

namespace tessan::fit {

// Whether any measurement of the problem is fitted as log10 R.
bool fitsLogarithm(const Problem& problem);

// Points of all measurements that a log objective left out because their R <= 0.
size_t logPointsLeftOut(const Problem& problem);

// Scales σ and the covariance of a log fit; leaves other summaries as they are.
void scaleLogUncertainties(const Problem& problem, Summary* summary);

// Empty, or why `method` cannot fit this problem ("mcmc" with a log objective).
std::string logObjectiveProblem(const Problem& problem, const std::string& method);

}  // namespace tessan::fit

#endif
