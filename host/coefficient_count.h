// Validation of a coefficient wave's length against its layer count and block.
#ifndef TESSAN_HOST_COEFFICIENT_COUNT_H
#define TESSAN_HOST_COEFFICIENT_COUNT_H

#include <cstdint>

namespace tessan {

// Entry 0 as a layer count: false unless it is finite, fits 64 bits and truncates to
// 0 or more. Converting anything else to an integer would be undefined.
bool readLayerCount(double entry0, int64_t* layerCount);

// Groups of four entries available after `header + 4 * layerCount`, or -1 when the
// wave is too short for the layers. Never overflows.
int64_t spareGroups(int64_t points, int64_t header, int64_t layerCount);

}  // namespace tessan

#endif
