/*
 * Numbers the thread starts in fault-injection builds and refuses those inside a configured
 * window.
 */
#include "drivers/threads/thread_start.h"

#ifdef TESSAN_FAULT_INJECTION

#include <atomic>

namespace tessan {
namespace {
std::atomic<int64_t> threadStarts{0};
std::atomic<int64_t> firstFailingStart{0};
std::atomic<int64_t> failingStartCount{0};
}  // namespace

bool threadStartPermitted() {
    // A refused start uses up its number too, so retries move through the window.
    const int64_t number = threadStarts.fetch_add(1) + 1;
    const int64_t first = firstFailingStart.load();
    // After failThreadStarts(2, 3), starts 2, 3 and 4 fail and 5 passes.
    return !(number >= first && number < first + failingStartCount.load());
}

namespace fault_injection {
void failThreadStarts(int64_t first, int64_t count) {
    firstFailingStart = first;
    failingStartCount = count;
    threadStarts = 0;
}
int64_t threadStartCount() { return threadStarts.load(); }
}  // namespace fault_injection

}  // namespace tessan

#endif
