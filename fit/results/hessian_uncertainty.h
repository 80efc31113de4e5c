// Uncertainties from the full Hessian of chi^2 at the optimum, by second differences of
// chi^2 itself. Where the model misfits, chi^2's curvature holds the terms
// sum r_i d^2 r_i / dx^2 that J^T W J leaves out; the 1-sigma width of exp(-chi^2/2)
// then follows this Hessian, not the Gauss-Newton one.
#ifndef TESSAN_FIT_HESSIAN_UNCERTAINTY_H
#define TESSAN_FIT_HESSIAN_UNCERTAINTY_H

#include "fit/evaluation/evaluator.h"
#include "fit/results/summary.h"

namespace tessan::fit {

// Fills summary->sigmaHessian (one per varied parameter) from the inverse of H / 2, H
// the Hessian of chi^2 over the determined parameters, those at a bound included as in
// the Gauss-Newton covariance (they get no sigma of their own). The step of parameter k
// is its Gauss-Newton sigma (chi^2 rises by about 1 there: well above rounding, still
// quadratic), shrunk to keep every point inside the bounds; a parameter at a bound is
// stepped inwards only, by one-sided differences. At most 1 + 2 f^2 evaluations for f
// such parameters, evaluated concurrently. NaN everywhere when the Hessian is not
// positive definite (not a minimum of chi^2 in every direction). Call after
// fillUncertainties, with the summary it filled.
// [the method's thread; evaluates on the evaluator's threads]
Evaluation fillHessianUncertainties(const Evaluator& evaluator, Summary* summary);

// What a fit asked for --uncertainty hessian does after its method: nothing when the
// method gave no sigma; else fillHessianUncertainties, its evaluations counted in the
// summary, a plug-in failure marking the fit failed.
// [the method's thread; evaluates on the evaluator's threads]
void addHessianUncertainties(const Evaluator& evaluator, Summary* summary);

}  // namespace tessan::fit

#endif
