/*
 * Turns the host's multilayer globals into integers that are defined for every double. Both
 * readers fetch through FetchNumVar, keep the real part and truncate it. The drivers' reader
 * treats the three variables independently, while the point functions' reader gives up as soon as
 * a required one is absent.
 */
#include "host/multilayer_globals.h"

#include <cmath>
#include <limits>

#include "host/xop_support.h"

int64_t truncateToInt64(double value) {
    // 2^63 is exactly representable, and every double in [-2^63, 2^63) truncates into range.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negated range test because NaN fails every comparison and so lands here too.
    if (!(value >= -kLimit && value < kLimit)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int32_t truncateToInt32(double value) {
    // The bounds are open and one wider than int32 because truncation drops the fraction:
    // 2147483647.9 passes and gives 2147483647.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

namespace {
// 0 when absent, like the drivers read it.
int64_t fetchOrZero(const char* name) {
    double re = 0, im = 0;
    if (FetchNumVar(name, &re, &im) == -1) return 0;
    return truncateToInt64(re);
}
}  // namespace

void getMultiLayerParams(long* mullayers, long* appendlayer, long* mulrep) {
    *mullayers = fetchOrZero("Vmullayers");
    *appendlayer = fetchOrZero("Vappendlayer");
    *mulrep = fetchOrZero("Vmulrep");
}

tessan::MultilayerBlock readPointFunctionBlock() {
    tessan::MultilayerBlock block = tessan::kNoBlock;
    double re = 0, im = 0;
    if (FetchNumVar("Vmullayers", &re, &im) == -1) return block;
    block.mullayers = truncateToInt32(re);
    block.appendlayer = FetchNumVar("Vappendlayer", &re, &im) == -1 ? 0 : truncateToInt32(re);
    // Returns a fresh kNoBlock, discarding the two fields already filled in.
    if (FetchNumVar("Vmulrep", &re, &im) == -1) return tessan::kNoBlock;
    block.mulrep = truncateToInt32(re);
    return block;
}
