// Wave vector k in a medium of scattering potential V for a probe with (Q/2)^2 = h,
// k^2 = h - V, in 1/Angstrom.
#ifndef TESSAN_KERNELS_WAVE_VECTOR_H
#define TESSAN_KERNELS_WAVE_VECTOR_H

#include <cmath>

#include "kernels/model/my_complex.h"

namespace tessan {

using MyComplexNumber::MyComplex;

// Real potential: k is real above the critical edge and purely imaginary (evanescent,
// Im k > 0) below it. A NaN takes the real branch and stays NaN.
inline MyComplex realWaveVector(double h, double potential) {
    if (potential > h) return {0.0, std::sqrt(potential - h)};
    return {std::sqrt(h - potential), 0.0};
}

namespace detail {
// Principal root for y != 0 with max(|x|, |y|) within [2^-500, 2^500], where the
// squares neither overflow nor lose the larger component to underflow.
inline MyComplex principalSquareRootInRange(double x, double y) {
    const double size = std::sqrt(x * x + y * y);
    const double t = std::sqrt((size + std::fabs(x)) * 0.5);
    if (x >= 0.0) return {t, y / (2.0 * t)};
    return {std::fabs(y) / (2.0 * t), std::copysign(t, y)};
}
}  // namespace detail

// Principal square root of z = x + iy: Re k >= 0, Im k with the sign of y.
// The larger component t is formed from (|z| + |x|)/2 and the other one as |y|/(2t),
// so nothing cancels even close to the negative real axis, where Re k is tiny against
// Im k. Very large or very small z is scaled by an even power of two (exact) first.
// On the real axis (y == 0) it is the real rule; a NaN y counts as off the axis.
inline MyComplex principalSquareRoot(double x, double y) {
    if (y == 0.0) {
        if (x < 0.0) return {0.0, std::sqrt(-x)};
        return {std::sqrt(x), 0.0};
    }
    const double larger = std::fmax(std::fabs(x), std::fabs(y));
    if (larger > 0x1p500) {
        const MyComplex k = detail::principalSquareRootInRange(x * 0x1p-600, y * 0x1p-600);
        return {k.re * 0x1p300, k.im * 0x1p300};
    }
    if (larger < 0x1p-500) {
        const MyComplex k = detail::principalSquareRootInRange(x * 0x1p600, y * 0x1p600);
        return {k.re * 0x1p-300, k.im * 0x1p-300};
    }
    return detail::principalSquareRootInRange(x, y);
}

// Complex potential (absorbing media), k^2 = z = (h - Re V) + i (0 - Im V). Off the real
// axis k is the principal root: a wave decays into an absorbing medium (Im V > 0) with
// Im k < 0. A medium without absorption contrast below its critical edge (Im V = 0,
// Re V > h) takes the same decaying root, -i sqrt(V - h), the limit of the principal
// root as Im V -> 0+ (the principal root of the negative real z itself lies on +i).
// Every medium follows this one rule, so two neighbours with the same potential always
// get the same k and their interface factor is 0, never 0/0; and the reflectivity
// below an edge does not jump as a medium's absorption reaches the fronting's.
inline MyComplex absorbingWaveVector(double h, MyComplex potential) {
    const double x = h - potential.re, y = 0.0 - potential.im;
    if (y == 0.0 && x < 0.0) return {0.0, -std::sqrt(-x)};
    return principalSquareRoot(x, y);
}

}  // namespace tessan

#endif
