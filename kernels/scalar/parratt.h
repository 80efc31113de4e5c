// Reflection amplitude by the Parratt recursion, from the backing medium up.
// Real-SLD layout; any multilayer block stored after the layers is ignored.
// Pure functions. The caller guarantees N >= 0 and 6 + 4N entries.
// Return 0, or 1 when the scratch array cannot be obtained (nothing written).
#ifndef TESSAN_KERNELS_PARRATT_H
#define TESSAN_KERNELS_PARRATT_H

#include <cstdint>

// Re R for each Q, potentials relative to the fronting medium; no scale, no background.
int realReflectance(const double* coefs, double* out, const double* q, int64_t n);

// scale * |R|^2 + |background| with absolute potentials (|Q|/2 is the vacuum wave vector).
int ParrattCalcAll(const double* coefs, double* out, const double* q, int64_t n);

#endif
