// Reflectivity at one momentum transfer by the characteristic-matrix method.
//
// Pure functions: the caller reads the multilayer globals and validates that the
// coefficient array holds the N layers (and the block's M layers when the block is
// requested). Both return 0 with the reflectivity stored, or 1 when working storage
// could not be obtained (result untouched).
#ifndef TESSAN_KERNELS_SINGLE_Q_H
#define TESSAN_KERNELS_SINGLE_Q_H

#include "kernels/model/layer_model.h"

// Real-SLD layout: |background| + scale * |P10|^2 / |P00|^2.
int Tessancalc(const double* coefs, double q, tessan::MultilayerBlock block, double* result);

// Absorbing layout (complex SLDs).
int Tessancalc_imag(const double* coefs, double q, tessan::MultilayerBlock block, double* result);

#endif
