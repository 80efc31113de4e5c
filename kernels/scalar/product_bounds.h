// The bounds within which every kernel keeps its running product of characteristic
// matrices (kernels/scalar/product_range.h for the scalar kernels,
// kernels/vector/lane_stack.h for the vector ones), and where a repeated block switches
// to powering.
#ifndef TESSAN_KERNELS_PRODUCT_BOUNDS_H
#define TESSAN_KERNELS_PRODUCT_BOUNDS_H

#include <cstdint>

namespace tessan {

// The largest |Re| or |Im| of the product's entries is brought back to [1, 2) by a
// power of two whenever it leaves [kProductFloor, kProductCeiling].
constexpr double kProductCeiling = 0x1p256;
constexpr double kProductFloor = 0x1p-256;
// Layers (or block copies) between two checks of the range: a product in range cannot
// leave the double range in so few steps unless one layer multiplies it by more than
// 2^96.
constexpr int64_t kRangeCheckInterval = 8;
// Block copies applied one by one; more copies are applied by powering the repeat
// unit.
constexpr int64_t kSequentialCopies = 64;

}  // namespace tessan

#endif
