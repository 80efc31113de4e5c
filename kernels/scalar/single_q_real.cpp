/*
 * Runs the shared single-Q engine on real potentials.
 */
#include "kernels/scalar/single_q.h"

#include "kernels/model/coefficient_models.h"
#include "kernels/scalar/single_q_engine.h"

int Tessancalc(const double* coefs, double q, tessan::MultilayerBlock block, double* result) {
    // With true, ordinary interfaces between real wave vectors skip the complex exponential.
    return tessan::singleQReflectivity<tessan::RealSldModel, true>(coefs, q, block, result);
}
