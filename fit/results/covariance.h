// Uncertainties at the optimum: the covariance (J^T W J)^-1 of the varied parameters
// that are not at a bound, with W = 1/dR^2 folded into the normalised residuals. It
// holds when the dR are true standard errors; the reduced chi^2 beside it tells.
#ifndef TESSAN_FIT_COVARIANCE_H
#define TESSAN_FIT_COVARIANCE_H

#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/results/summary.h"

namespace tessan::fit {

// A parameter within this fraction of its scale (fit/evaluation/parameter_scale.h) from
// a bound is at that bound: the margin follows the value, not the bounds' width, so an
// optimum of 127 Å between 0 and 1e12 Å is not at a bound.
constexpr double kAtBoundFraction = 1e-8;

// At the varied values x: summary's values, varied, chi2, points, atBound, sigma,
// covariance and correlation. Parameters at a bound, and all of them when J^T W J is
// singular (the data do not determine some combination), get a NaN sigma.
// A method that already holds the residuals or the Jacobian at x (row-major, as
// fit/evaluation/jacobian.h makes it) passes them, and they are not evaluated again.
// [the method's thread; evaluates on the evaluator's threads]
Evaluation fillUncertainties(const Evaluator& evaluator, const std::vector<double>& x,
                             Summary* summary, const double* residualsAtX = nullptr,
                             const double* jacobianAtX = nullptr);

}  // namespace tessan::fit

#endif
