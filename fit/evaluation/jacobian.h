// The Jacobian of the residuals by finite differences, its evaluations cut into parts
// of the points (Evaluator::residualPart, Evaluator::partsFor), so that a round of p
// columns is p x parts tasks that fill every thread of the evaluator's team.
#ifndef TESSAN_FIT_JACOBIAN_H
#define TESSAN_FIT_JACOBIAN_H

#include "fit/evaluation/evaluator.h"

namespace tessan::fit {

enum class Differences {
    // One evaluation per column: h_k = eps^(1/2) s_k towards the upper bound, towards
    // the lower where the upper is nearer than h_k.
    Forward,
    // Two per column: h_k = eps^(1/3) s_k either side, which balances truncation (h^2)
    // against rounding (eps/h); one-sided as above where the stencil would leave the
    // bounds.
    Central,
};

// d residual_i / d x_k into jacobian, row-major residualCount() x variedCount(), with
// steps relative to the parameter's scale s_k = max(|x_k|, floor_k)
// (fit/evaluation/parameter_scale.h), which do not grow with the bounds' width.
// Columns of the parameters the model is linear in (scale, background:
// fit/evaluation/linear_columns.h) are formed from residualsAtX, the residuals at x,
// without evaluations. [the method's thread; evaluates on the evaluator's threads]
Evaluation finiteDifferenceJacobian(const Evaluator& evaluator, const double* x,
                                    const double* residualsAtX, double* jacobian,
                                    Differences differences = Differences::Central);

// The residuals at x as Evaluator::residuals gives them, parts of the points spread over
// the evaluator's threads: one evaluation at the speed of the whole team.
// [the method's thread; evaluates on the evaluator's threads]
Evaluation spreadResiduals(const Evaluator& evaluator, const double* x, double* residuals);

}  // namespace tessan::fit

#endif
