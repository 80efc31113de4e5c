// The batch kernels' loop over Q, sixteen values at a time in two interleaved
// AVX-512 registers of eight, with the same bits in every result as the AVX2 loop.
//
// This file is compiled for AVX-512F, VL and DQ and runs only where the processor has
// them. It calls nothing defined outside itself and its unnamed-namespace headers: an
// inline function of a shared header compiled here could be picked by the linker for
// the code that runs on every processor.
#include "kernels/vector/avx512_lanes.h"
#include "kernels/vector/lane_stack.h"
#include "kernels/model/stack_view.h"

namespace tessan::avx512 {

using Lanes = Avx512PairLanes;
static_assert(Lanes::kWidth == kLanes, "the working storage is sized for this lane group");

void realReflectivities(const StackView<double>& stack, const double* qValues, int64_t points,
                        double* results, double* scratch) {
    laneReflectivities<Lanes, RealWaves>(stack, qValues, points, results, scratch);
}

void absorbingReflectivities(const StackView<MyComplexNumber::MyComplex>& stack,
                             const double* qValues, int64_t points, double* results,
                             double* scratch) {
    laneReflectivities<Lanes, AbsorbingWaves>(stack, qValues, points, results, scratch);
}

}  // namespace tessan::avx512
