// Gauss-Legendre rules on [-1, 1] and integration routines built on them.
#ifndef TESSAN_QUADRATURE_GAUSS_LEGENDRE_H
#define TESSAN_QUADRATURE_GAUSS_LEGENDRE_H

#include <cstdint>

// Fills x[0..m-1] and w[0..m-1], m = (n + 1) / 2, with the non-negative abscissae of
// the n-point rule in ascending order and their weights, by Newton iteration until
// both the abscissa and the weight move by at most eps (or 100 passes). n <= 0
// writes nothing.
void gauss_legendre_tbl(int32_t n, double* x, double* w, double eps);

// n-point approximation of the integral of f over [a, b]; a > b gives the negated
// integral. Tabulated orders use the stored rules in place; other orders compute theirs
// with threshold 1e-10 into temporary arrays, and return NaN when those cannot be
// allocated (there is no other error channel). n <= 0 returns 0 without calling f.
double gauss_legendre(int32_t n, double (*f)(double x, void* data), void* data, double a,
                      double b);

// n x n-point tensor-product approximation of the integral of f over [a, b] x [c, d].
// Rule selection, NaN on allocation failure and n <= 0 as for gauss_legendre.
double gauss_legendre_2D_cube(int32_t n, double (*f)(double x, double y, void* data),
                              void* data, double a, double b, double c, double d);

#endif
