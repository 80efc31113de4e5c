// The size of a varied parameter, in its own unit, that sets the steps of the
// finite-difference Jacobian and the margin within which it counts as at a bound. It
// follows the value, so that a fit behaves alike whether the bounds are tight or a
// million times wider: only a value near zero falls back on a floor, taken from the
// start (or, for a start of zero, from the bounds' width).
#ifndef TESSAN_FIT_EVALUATION_PARAMETER_SCALE_H
#define TESSAN_FIT_EVALUATION_PARAMETER_SCALE_H

#include <algorithm>
#include <cmath>

namespace tessan::fit {

// 1e-3 of |start|, or of the width upper - lower when that is smaller or the start is 0.
inline double scaleFloor(double start, double lower, double upper) {
    const double width = upper - lower;
    return 1e-3 * (start != 0 ? std::min(std::fabs(start), width) : width);
}

// max(|x|, floor).
inline double parameterScale(double x, double floor) { return std::max(std::fabs(x), floor); }

}  // namespace tessan::fit

#endif
