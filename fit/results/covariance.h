// Uncertainties at the optimum: the covariance (J^T W J)^-1 of the varied parameters the
// data determine, with W = 1/dR^2 folded into the normalised residuals, and beside it the
// same scaled by chi^2 / (n - p). The first holds when the dR are true standard errors,
// the second when they are right only up to a common factor.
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

// At the varied values x: summary's values, varied, chi2, points, unweighted, atBound,
// notDetermined, sigma, sigmaScaled, covariance and correlation.
//
// A parameter at a bound stays in the inverse, so that the others' sigma carry their
// correlation with it (closer to the posterior than holding it), but gets no sigma of its
// own. A parameter is not determined, and left out of the inverse, when its Jacobian
// column is numerically zero, when it carries most of a combination the data cannot
// tell apart (J^T W J singular to rounding), or when its sigma (the scaled one for
// unweighted data) exceeds its bounds' width; the others still get theirs.
//
// A method that already holds the residuals or the Jacobian at x (row-major, as
// fit/evaluation/jacobian.h makes it) passes them, and they are not evaluated again.
// [the method's thread; evaluates on the evaluator's threads]
Evaluation fillUncertainties(const Evaluator& evaluator, const std::vector<double>& x,
                             Summary* summary, const double* residualsAtX = nullptr,
                             const double* jacobianAtX = nullptr);

}  // namespace tessan::fit

#endif
