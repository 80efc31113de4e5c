// How many threads a batch computation is spread over.
#ifndef TESSAN_DRIVERS_THREAD_RULE_H
#define TESSAN_DRIVERS_THREAD_RULE_H

#include <cmath>
#include <cstdint>

namespace tessan {

// Below about 641 * n^-0.73547 + 3.382 points for n layers a job is cheaper on one
// thread than the cost of handing it out. `layers` is entry 0 of the coefficient wave
// as stored (not truncated); a NaN threshold (negative layers) spreads the job.
inline int64_t threadCount(double layers, int64_t points, int32_t processors) {
    const double threshold = 641 * std::pow(layers, -0.73547) + 3.382;
    if (threshold > static_cast<double>(points)) return 1;
    return processors;
}

}  // namespace tessan

#endif
