#include "kernels/scalar/single_q.h"

#include "kernels/model/coefficient_models.h"
#include "kernels/scalar/single_q_engine.h"

// Every interface factor in complex arithmetic: with complex potentials a real pair of
// wave vectors is the exception.
int Tessancalc_imag(const double* coefs, double q, tessan::MultilayerBlock block, double* result) {
    return tessan::singleQReflectivity<tessan::AbsorbingModel, false>(coefs, q, block, result);
}
