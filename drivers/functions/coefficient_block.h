// Working out which multilayer block an all-at-once call evaluates, from the
// coefficient wave's length and, when it has room for one, the host's globals.
#ifndef TESSAN_DRIVERS_COEFFICIENT_BLOCK_H
#define TESSAN_DRIVERS_COEFFICIENT_BLOCK_H

#include <cstdint>

#include "kernels/model/layer_model.h"

namespace tessan {

// `header` is 6 (real layout) or 8 (absorbing, magnetic). A wave of exactly
// header + 4N entries has no block and the globals are not read. Otherwise it must
// hold exactly Vmullayers further groups of four (Vmullayers >= 1). Returns false when
// the wave is empty, entry 0 is not a usable layer count (NaN, infinite, negative) or
// the length does not fit: no kernel may then read the wave.
bool resolveBlock(const double* coefs, int64_t coefCount, int64_t header, int64_t* layerCount,
                  MultilayerBlock* block);

}  // namespace tessan

#endif
