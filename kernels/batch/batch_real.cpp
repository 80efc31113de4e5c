/*
 * Computes reflectivities for the real layout, with plain doubles in the stack tables, by a
 * scalar, AVX2 or AVX-512 path. The public function only dispatches; each path function can also
 * be called directly with the same arguments. All of them pack the three multilayer integers into
 * one block and pass back the status code of the template they call.
 */
#include "kernels/batch/batch.h"
#include "kernels/batch/batch_paths.h"
#include "kernels/model/coefficient_models.h"
#include "kernels/batch/kernel_path.h"
#include "kernels/scalar/stack_reflectivity.h"
#include "kernels/model/stack_tables.h"
#include "kernels/model/stack_view.h"

int TessanCalcAllScalar(const double* coefs, double* results, const double* qValues, int64_t points,
                        int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    return tessan::batchReflectivity<tessan::RealSldModel>(
        coefs, results, qValues, points, tessan::MultilayerBlock{mullayers, appendlayer, mulrep});
}

int TessanCalcAllAvx2(const double* coefs, double* results, const double* qValues, int64_t points,
                      int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    // The lambda captures qValues, points and results by reference, so it is valid only while this
    // call is running.
    return tessan::batchOnTables<tessan::RealSldModel>(
        coefs, tessan::MultilayerBlock{mullayers, appendlayer, mulrep}, tessan::avx2::kScratchPerMedium,
        [&](const tessan::StackView<double>& stack, double* scratch) {
            tessan::avx2::realReflectivities(stack, qValues, points, results, scratch);
        });
}

int TessanCalcAllAvx512(const double* coefs, double* results, const double* qValues, int64_t points,
                        int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    // Same shape as the AVX2 version, but both the scratch constant and the kernel come from
    // avx512; mixing the two would size the scratch for another kernel.
    return tessan::batchOnTables<tessan::RealSldModel>(
        coefs, tessan::MultilayerBlock{mullayers, appendlayer, mulrep}, tessan::avx512::kScratchPerMedium,
        [&](const tessan::StackView<double>& stack, double* scratch) {
            tessan::avx512::realReflectivities(stack, qValues, points, results, scratch);
        });
}

int TessanCalcAll(const double* coefs, double* results, const double* qValues, int64_t points,
                  int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    // There is no default label, so a compiler can warn when a new KernelPath has no case. Scalar
    // breaks out to the final return, which also covers any unlisted value.
    switch (tessan::activeKernelPath()) {
        case tessan::KernelPath::Avx512:
            return TessanCalcAllAvx512(coefs, results, qValues, points, mullayers, appendlayer, mulrep);
        case tessan::KernelPath::Avx2:
            return TessanCalcAllAvx2(coefs, results, qValues, points, mullayers, appendlayer, mulrep);
        case tessan::KernelPath::Scalar:
            break;
    }
    return TessanCalcAllScalar(coefs, results, qValues, points, mullayers, appendlayer, mulrep);
}
