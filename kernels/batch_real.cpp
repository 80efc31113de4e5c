/*
 * Computes real-layout reflectivities by passing the arguments, with the multilayer values packed
 * into a block, straight to the shared batch template.
 */
#include "kernels/batch.h"
#include "kernels/coefficient_models.h"
#include "kernels/stack_reflectivity.h"

int TessanCalcAll(const double* coefs, double* results, const double* qValues, int64_t points,
                  int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    return tessan::batchReflectivity<tessan::RealSldModel>(
        coefs, results, qValues, points, tessan::MultilayerBlock{mullayers, appendlayer, mulrep});
}
