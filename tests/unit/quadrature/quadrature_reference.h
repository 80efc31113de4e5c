// Legendre polynomials in __float128, an independent yardstick for the double-precision
// rules: 113 significant bits leave the rounding of each double beyond doubt.
#ifndef TESSAN_TESTS_UNIT_QUADRATURE_REFERENCE_H
#define TESSAN_TESTS_UNIT_QUADRATURE_REFERENCE_H

#include <quadmath.h>

namespace quadrature_reference {

using Quad = __float128;

struct Legendre {
    Quad value;       // P_n(x)
    Quad derivative;  // P_n'(x), for |x| != 1
};

// Bonnet's recurrence j P_j = (2j - 1) x P_(j-1) - (j - 1) P_(j-2).
inline Legendre legendre(int n, Quad x) {
    Quad older = 1;
    Quad old = x;
    for (int j = 2; j <= n; ++j) {
        const Quad next = ((2 * j - 1) * x * old - (j - 1) * older) / j;
        older = old;
        old = next;
    }
    return {old, n * (x * old - older) / (x * x - 1)};
}

// The root of P_n nearest a good double approximation, by Newton in __float128.
inline Quad rootNear(int n, double approximation) {
    Quad x = approximation;
    for (int pass = 0; pass < 4; ++pass) {  // quadratic convergence from 1e-16
        const Legendre p = legendre(n, x);
        x -= p.value / p.derivative;
    }
    return x;
}

inline Quad weightAt(int n, Quad root) {
    const Quad derivative = legendre(n, root).derivative;
    return 2 / ((1 - root * root) * derivative * derivative);
}

}  // namespace quadrature_reference

#endif
