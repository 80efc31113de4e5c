// Reflectivity for a whole array of Q values in one call: the hot path of the
// all-at-once functions. Pure functions of their arguments, safe on any thread. On
// processors with AVX2 and FMA they compute eight Q values at a time, elsewhere one
// (kernels/batch/batch_paths.h); each Q value's result is the same whatever is computed
// with it.
//
// The caller guarantees N >= 0 (N = coefs[0] truncated) and a coefficient array of
// 6 + 4N (real) or 8 + 4N (absorbing) entries, plus 4M when the block is requested.
// Return 0 when all `points` results are written; 1 when a working table cannot be
// obtained (nothing written). points <= 0 writes nothing and returns 0.
#ifndef TESSAN_KERNELS_BATCH_H
#define TESSAN_KERNELS_BATCH_H

#include <cstdint>

#include "kernels/model/my_complex.h"

// Roughness-damped interface factor between a medium with wave vector ka above the
// interface and kb below it, roughness sigma (Angstrom):
// (ka - kb) / (ka + kb) * exp(-2 sigma^2 ka kb).
MyComplexNumber::MyComplex fres(MyComplexNumber::MyComplex ka, MyComplexNumber::MyComplex kb,
                                double sigma);

int TessanCalcAll(const double* coefs, double* results, const double* qValues, int64_t points,
                  int32_t mullayers, int32_t appendlayer, int32_t mulrep);

int TessanCalc_ImagAll(const double* coefs, double* results, const double* qValues,
                       int64_t points, int32_t mullayers, int32_t appendlayer, int32_t mulrep);

#endif
