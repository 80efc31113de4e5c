/*
 * Makes chosen allocations or thread starts fail on demand, using atomic counters that number each
 * request from 1.
 */
#include "kernels/fault_injection.h"

#ifdef TESSAN_FAULT_INJECTION

#include <atomic>

#include "drivers/thread_start.h"
#include "kernels/buffer.h"

namespace tessan {
namespace {
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> failingAllocation{0};
std::atomic<int64_t> threadStarts{0};
std::atomic<int64_t> firstFailingStart{0};
std::atomic<int64_t> failingStartCount{0};
}  // namespace

bool allocationPermitted() {
    const int64_t number = allocations.fetch_add(1) + 1;
    // A target of 0 matches no request, so nothing fails by default.
    return number != failingAllocation.load();
}

bool threadStartPermitted() {
    const int64_t number = threadStarts.fetch_add(1) + 1;
    const int64_t first = firstFailingStart.load();
    // With first 2 and count 3, starts 2, 3 and 4 are refused; a count of 0 refuses none.
    return !(number >= first && number < first + failingStartCount.load());
}

namespace fault_injection {
void failAllocation(int64_t k) {
    failingAllocation = k;
    // Restarts the numbering, so k counts from this call.
    allocations = 0;
}
int64_t allocationCount() { return allocations.load(); }

void failThreadStarts(int64_t first, int64_t count) {
    firstFailingStart = first;
    failingStartCount = count;
    threadStarts = 0;
}
int64_t threadStartCount() { return threadStarts.load(); }
}  // namespace fault_injection

}  // namespace tessan

#endif
