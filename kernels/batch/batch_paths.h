// The implementations behind TessanCalcAll and TessanCalc_ImagAll, for the tests
// and benchmarks that compare them. The plug-in chooses one once, from the processor's
// features (kernels/batch/kernel_path.h); nothing else selects a path. The two vector
// paths give the same bits.
//
// Same arguments and results as the public kernels (kernels/batch/batch.h).
#ifndef TESSAN_KERNELS_BATCH_PATHS_H
#define TESSAN_KERNELS_BATCH_PATHS_H

#include <cstdint>

// True when the processor (and the operating system) support AVX2 and FMA.
bool avx2Available();
// True when they support AVX-512F, VL and DQ as well.
bool avx512Available();

// One Q at a time, the matrices multiplied from the fronting medium down: runs anywhere.
int TessanCalcAllScalar(const double* coefs, double* results, const double* qValues, int64_t points,
                        int32_t mullayers, int32_t appendlayer, int32_t mulrep);
int TessanCalc_ImagAllScalar(const double* coefs, double* results, const double* qValues,
                             int64_t points, int32_t mullayers, int32_t appendlayer, int32_t mulrep);

// Eight Q at a time in AVX2 + FMA registers. Call only when avx2Available().
int TessanCalcAllAvx2(const double* coefs, double* results, const double* qValues, int64_t points,
                      int32_t mullayers, int32_t appendlayer, int32_t mulrep);
int TessanCalc_ImagAllAvx2(const double* coefs, double* results, const double* qValues,
                           int64_t points, int32_t mullayers, int32_t appendlayer, int32_t mulrep);

// Sixteen Q at a time in AVX-512 registers. Call only when avx512Available().
int TessanCalcAllAvx512(const double* coefs, double* results, const double* qValues, int64_t points,
                        int32_t mullayers, int32_t appendlayer, int32_t mulrep);
int TessanCalc_ImagAllAvx512(const double* coefs, double* results, const double* qValues,
                             int64_t points, int32_t mullayers, int32_t appendlayer, int32_t mulrep);

#endif
