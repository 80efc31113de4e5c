#include "drivers/functions/coefficient_block.h"

#include <limits>

#include "host/coefficient_count.h"
#include "host/multilayer_globals.h"

namespace tessan {

namespace {
// The kernels take the block as 32-bit values; keep out-of-range values at their end
// of the range instead of letting them wrap around.
int32_t saturate(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
}  // namespace

bool resolveBlock(const double* coefs, int64_t coefCount, int64_t header, int64_t* layerCount,
                  MultilayerBlock* block) {
    if (coefCount < 1 || !readLayerCount(coefs[0], layerCount)) return false;
    const int64_t spare = spareGroups(coefCount, header, *layerCount);
    if (spare < 0) return false;
    if (coefCount == header + 4 * *layerCount) {
        *block = kNoBlock;
        return true;
    }
    long mullayers = 0, appendlayer = 0, mulrep = 0;
    getMultiLayerParams(&mullayers, &appendlayer, &mulrep);
    if ((coefCount - header) % 4 != 0 || mullayers != spare ||
        mullayers > std::numeric_limits<int32_t>::max())
        return false;
    *block = MultilayerBlock{static_cast<int32_t>(mullayers), saturate(appendlayer), saturate(mulrep)};
    return true;
}

}  // namespace tessan
