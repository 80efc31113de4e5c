/*
 * Computes reflectivities for the absorbing layout, whose stack tables hold complex values, by one
 * of three interchangeable paths. The public function asks for the process-wide path and forwards
 * its arguments unchanged. The scalar path hands everything to a shared template, while the vector
 * paths let batchOnTables supply a stack view and scratch memory to a kernel called from a lambda.
 */
#include "kernels/batch/batch.h"
#include "kernels/batch/batch_paths.h"
#include "kernels/model/coefficient_models.h"
#include "kernels/batch/kernel_path.h"
#include "kernels/scalar/stack_reflectivity.h"
#include "kernels/model/stack_tables.h"
#include "kernels/model/stack_view.h"

int TessanCalc_ImagAllScalar(const double* coefs, double* results, const double* qValues,
                             int64_t points, int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    // The three block values share one type, so swapping them would compile without complaint;
    // keep their order.
    return tessan::batchReflectivity<tessan::AbsorbingModel>(
        coefs, results, qValues, points, tessan::MultilayerBlock{mullayers, appendlayer, mulrep});
}

int TessanCalc_ImagAllAvx2(const double* coefs, double* results, const double* qValues,
                           int64_t points, int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    // The scratch constant comes from the same namespace as the kernel called in the lambda;
    // change the two together.
    return tessan::batchOnTables<tessan::AbsorbingModel>(
        coefs, tessan::MultilayerBlock{mullayers, appendlayer, mulrep}, tessan::avx2::kScratchPerMedium,
        [&](const tessan::StackView<MyComplexNumber::MyComplex>& stack, double* scratch) {
            tessan::avx2::absorbingReflectivities(stack, qValues, points, results, scratch);
        });
}

int TessanCalc_ImagAllAvx512(const double* coefs, double* results, const double* qValues,
                             int64_t points, int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    return tessan::batchOnTables<tessan::AbsorbingModel>(
        coefs, tessan::MultilayerBlock{mullayers, appendlayer, mulrep}, tessan::avx512::kScratchPerMedium,
        [&](const tessan::StackView<MyComplexNumber::MyComplex>& stack, double* scratch) {
            tessan::avx512::absorbingReflectivities(stack, qValues, points, results, scratch);
        });
}

int TessanCalc_ImagAll(const double* coefs, double* results, const double* qValues,
                       int64_t points, int32_t mullayers, int32_t appendlayer, int32_t mulrep) {
    // The path never exceeds the processor's best, which is what makes the vector calls
    // permissible: asking for avx512 on an AVX2 machine yields Avx2.
    switch (tessan::activeKernelPath()) {
        case tessan::KernelPath::Avx512:
            return TessanCalc_ImagAllAvx512(coefs, results, qValues, points, mullayers, appendlayer, mulrep);
        case tessan::KernelPath::Avx2:
            return TessanCalc_ImagAllAvx2(coefs, results, qValues, points, mullayers, appendlayer, mulrep);
        case tessan::KernelPath::Scalar:
            break;
    }
    return TessanCalc_ImagAllScalar(coefs, results, qValues, points, mullayers, appendlayer, mulrep);
}
