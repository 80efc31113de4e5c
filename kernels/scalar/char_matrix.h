// The pieces of the characteristic-matrix method shared by every kernel: the
// roughness-damped interface factor, the phase factor of a layer, and the 2x2
// complex matrices multiplied from the fronting medium down.
//
// A medium above an interface, with wave vector k, thickness d and factor r of the
// interface below it, contributes
//     C = [[beta, r beta], [r / beta, 1 / beta]],  beta = exp(i k d),
// and the reflectivity of the stack is |P10|^2 / |P00|^2 of P = C_0 C_1 ... C_N.
#ifndef TESSAN_KERNELS_CHAR_MATRIX_H
#define TESSAN_KERNELS_CHAR_MATRIX_H

#include <cmath>

#include "kernels/model/my_complex.h"

namespace tessan {

using MyComplexNumber::MyComplex;

// gamma = -2 sigma^2 (Angstrom^2), the constant of the roughness exponent gamma ka kb;
// formed once per interface.
inline double roughnessExponent(double sigma) { return (-2.0 * sigma) * sigma; }

// (ka - kb) / (ka + kb) * exp(gamma ka kb) with gamma = -2 sigma^2, in complex
// arithmetic.
inline MyComplex interfaceFactor(MyComplex ka, MyComplex kb, double gamma) {
    const MyComplex damping = MyComplexNumber::exp((ka * kb) * gamma);
    return ((ka - kb) * damping) / (ka + kb);
}

// The same for two real wave vectors: one real exponential, imaginary part 0.
inline double realInterfaceFactor(double ka, double kb, double gamma) {
    return ((ka - kb) / (ka + kb)) * std::exp(ka * kb * gamma);
}

// Interface factor that takes the real form exactly when both wave vectors are real.
inline MyComplex interfaceFactorWithShortcut(MyComplex ka, MyComplex kb, double gamma) {
    if (ka.im == 0.0 && kb.im == 0.0) return {realInterfaceFactor(ka.re, kb.re, gamma), 0.0};
    return interfaceFactor(ka, kb, gamma);
}

// beta = exp(i k d) = e^(-d Im k) (cos(d Re k) + i sin(d Re k)) and its inverse
// e^(d Im k) (cos(d Re k) - i sin(d Re k)), d >= 0 in Angstrom. The inverse is formed
// from the magnitude, not as conj(beta) / |beta|^2, whose square underflows once
// d Im k exceeds ~354 while beta itself is still representable. For a real k the
// magnitude is exactly 1 and its exponential is skipped.
struct PhaseFactor {
    MyComplex beta, inverse;
};

inline PhaseFactor phaseFactor(MyComplex k, double d) {
    const double angle = d * k.re;
    const double c = std::cos(angle), s = std::sin(angle);
    if (k.im == 0.0) return {{c, s}, {c, -s}};
    const double magnitude = std::exp(-d * k.im);
    const double inverseMagnitude = 1.0 / magnitude;
    return {{magnitude * c, magnitude * s}, {inverseMagnitude * c, -(inverseMagnitude * s)}};
}

// The phase factors of a layer matrix multiplied by e^(-|Im k| d), so that the larger
// of beta and 1/beta has modulus 1:
//     Im k > 0 (evanescent):  beta' = e^(-2 d Im k) (cos + i sin),  1/beta' = cos - i sin
//     Im k < 0 (absorbing):   beta' = cos + i sin,  1/beta' = e^(2 d Im k) (cos - i sin)
// A common factor of one matrix scales both elements of the ratio |P10|^2 / |P00|^2
// alike, so the reflectivity is unchanged; but a thick layer below its critical edge
// or a thick absorbing one (d |Im k| beyond ~350) no longer overflows the product.
// A NaN Im k gives a NaN inverse.
inline PhaseFactor boundedPhaseFactor(MyComplex k, double d) {
    const double angle = d * k.re;
    const double c = std::cos(angle), s = std::sin(angle);
    if (k.im == 0.0) return {{c, s}, {c, -s}};
    const double decay = std::exp(-2.0 * d * std::fabs(k.im));
    if (k.im > 0.0) return {{decay * c, decay * s}, {c, -s}};
    return {{c, s}, {decay * c, -(decay * s)}};
}

// The fronting medium has no phase.
constexpr PhaseFactor kNoPhase{{1.0, 0.0}, {1.0, 0.0}};

struct CharMatrix {
    MyComplex m00, m01, m10, m11;
};

inline CharMatrix identityMatrix() { return {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}}; }

// P <- P C(beta, r). Written as P C = [[A + r B, r A + B], ...] with A = P_x0 beta and
// B = P_x1 / beta for each row x: four complex products and four products with r.
inline void appendMedium(CharMatrix& p, const PhaseFactor& phase, MyComplex r) {
    const MyComplex a0 = p.m00 * phase.beta, b0 = p.m01 * phase.inverse;
    const MyComplex a1 = p.m10 * phase.beta, b1 = p.m11 * phase.inverse;
    p.m00 = a0 + r * b0;
    p.m01 = r * a0 + b0;
    p.m10 = a1 + r * b1;
    p.m11 = r * a1 + b1;
}

// P <- P U for a general matrix U.
inline void appendMatrix(CharMatrix& p, const CharMatrix& u) {
    const CharMatrix q = p;
    p.m00 = q.m00 * u.m00 + q.m01 * u.m10;
    p.m01 = q.m00 * u.m01 + q.m01 * u.m11;
    p.m10 = q.m10 * u.m00 + q.m11 * u.m10;
    p.m11 = q.m10 * u.m01 + q.m11 * u.m11;
}

// |P10|^2 / |P00|^2: the reflectivity of the stack whose product is P. The product is
// kept within a safe range (kernels/scalar/product_range.h), but the first column may
// still lie far below its largest entry; beyond 2^500, or below 2^-500, both elements are
// scaled by the same power of two (exact), so their squares neither overflow nor
// underflow.
inline double reflectivityOf(const CharMatrix& p) {
    const double larger = std::fmax(std::fmax(std::fabs(p.m00.re), std::fabs(p.m00.im)),
                                    std::fmax(std::fabs(p.m10.re), std::fabs(p.m10.im)));
    if (larger > 0x1p500) {
        return MyComplexNumber::norm(p.m10 * 0x1p-600) / MyComplexNumber::norm(p.m00 * 0x1p-600);
    }
    if (larger < 0x1p-500 && larger > 0.0) {
        return MyComplexNumber::norm(p.m10 * 0x1p600) / MyComplexNumber::norm(p.m00 * 0x1p600);
    }
    return MyComplexNumber::norm(p.m10) / MyComplexNumber::norm(p.m00);
}

// At Q = 0 (h = 0) the fronting medium has k = 0, so the first interface factor is
// -1 whenever the medium under it has V != 0, and the stack reflects totally: P10 =
// -P00 row by row, whatever lies below. The ratio is not taken there, because a
// deeper medium with the fronting's potential (k = 0 as well) makes the whole product
// exactly 0. The result is 1, or NaN where the product is not finite: a NaN input,
// or the 0/0 first factor of a first medium with V = 0.
inline double reflectivityAtZeroQ(const CharMatrix& p) {
    const double parts = std::fabs(p.m00.re) + std::fabs(p.m00.im) + std::fabs(p.m10.re) +
                         std::fabs(p.m10.im);
    return std::isfinite(parts) ? 1.0 : NAN;
}

// The reflectivity of product P at h = (Q/2)^2.
inline double reflectivityOf(const CharMatrix& p, double h) {
    return h == 0.0 ? reflectivityAtZeroQ(p) : reflectivityOf(p);
}

}  // namespace tessan

#endif
