// The batch kernels' loop over Q, eight values at a time in two interleaved AVX2 + FMA
// registers of four.
//
// This file is compiled for AVX2 and runs only where the processor has it. It calls
// nothing defined outside itself and its unnamed-namespace headers: an inline function
// of a shared header compiled here could be picked by the linker for the code that runs
// on every processor.
#include "kernels/vector/avx2_lanes.h"
#include "kernels/vector/lane_stack.h"
#include "kernels/model/stack_view.h"

namespace tessan::avx2 {

static_assert(Avx2PairLanes::kWidth == kLanes, "the working storage is sized for this lane group");

void realReflectivities(const StackView<double>& stack, const double* qValues, int64_t points,
                        double* results, double* scratch) {
    laneReflectivities<Avx2PairLanes, RealWaves>(stack, qValues, points, results, scratch);
}

void absorbingReflectivities(const StackView<MyComplexNumber::MyComplex>& stack,
                             const double* qValues, int64_t points, double* results,
                             double* scratch) {
    laneReflectivities<Avx2PairLanes, AbsorbingWaves>(stack, qValues, points, results, scratch);
}

}  // namespace tessan::avx2
