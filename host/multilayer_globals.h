// Reading the host's global variables that switch the multilayer block on and place it:
// Vmullayers (M, layers in the group), Vappendlayer (a, the layer after which it goes),
// Vmulrep (R, copies). Values are truncated toward zero.
#ifndef TESSAN_HOST_MULTILAYER_GLOBALS_H
#define TESSAN_HOST_MULTILAYER_GLOBALS_H

#include <cstdint>

#include "kernels/model/layer_model.h"

// The drivers' reading: each global truncated to 64 bits, 0 when absent. NaN and
// values outside the 64-bit range read as the most negative value.
void getMultiLayerParams(long* mullayers, long* appendlayer, long* mulrep);

// The point functions' reading, as 32-bit integers: NaN and out-of-range values read
// as the most negative integer. Vmullayers absent switches the block off without
// consulting the others; Vappendlayer absent means 0; Vmulrep absent switches it off.
tessan::MultilayerBlock readPointFunctionBlock();

// Truncation toward zero that is defined for every double: NaN and values outside the
// target range give the type's most negative value.
int64_t truncateToInt64(double value);
int32_t truncateToInt32(double value);

#endif
