// The Jacobian of the residuals by finite differences, its columns evaluated
// concurrently on the evaluator's threads.
#ifndef TESSAN_FIT_JACOBIAN_H
#define TESSAN_FIT_JACOBIAN_H

#include "fit/evaluation/evaluator.h"

namespace tessan::fit {

// d residual_i / d x_k into jacobian, row-major residualCount() x variedCount().
// Central differences with the step h_k = eps^(1/3) s_k relative to the parameter's
// scale s_k = max(|x_k|, floor_k) (fit/evaluation/parameter_scale.h), which balances
// truncation (h^2) against rounding (eps/h) and does not grow with the bounds' width. Where the stencil would leave the bounds, a one-sided
// difference towards the inside with h_k = eps^(1/2) s_k, using residualsAtX.
// [the method's thread; evaluates on the evaluator's threads]
Evaluation finiteDifferenceJacobian(const Evaluator& evaluator, const double* x,
                                    const double* residualsAtX, double* jacobian);

}  // namespace tessan::fit

#endif
