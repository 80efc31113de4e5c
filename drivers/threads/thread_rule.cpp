#include "drivers/threads/thread_rule.h"

#ifdef TESSAN_FAULT_INJECTION
#include <atomic>
#endif

namespace tessan {

#ifdef TESSAN_FAULT_INJECTION
namespace {
std::atomic<bool> spreadEverything{false};
}  // namespace

namespace fault_injection {
void spreadRegardlessOfWork(bool on) { spreadEverything = on; }
}  // namespace fault_injection
#endif

int64_t teamSize(int64_t allowed, double nanoseconds) {
    if (allowed <= 1) return 1;
#ifdef TESSAN_FAULT_INJECTION
    if (spreadEverything.load()) return allowed;
#endif
    // NaN or negative estimates (which a valid call does not produce) keep one thread.
    const double shares = std::floor(nanoseconds / kMinimumNanosecondsPerThread);
    if (!(shares >= 2)) return 1;
    return shares >= static_cast<double>(allowed) ? allowed : static_cast<int64_t>(shares);
}

}  // namespace tessan
