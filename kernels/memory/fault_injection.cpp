/*
 * Gives each allocation request a process-wide number and refuses the one whose number was chosen.
 */
#include "kernels/memory/fault_injection.h"

#ifdef TESSAN_FAULT_INJECTION

#include <atomic>

#include "kernels/memory/buffer.h"

namespace tessan {
namespace {
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> failingAllocation{0};
}  // namespace

// Buffer::allocate returns earlier for zero, negative or unrepresentable counts, so those take no
// number.
bool allocationPermitted() {
    const int64_t number = allocations.fetch_add(1) + 1;
    return number != failingAllocation.load();
}

namespace fault_injection {
void failAllocation(int64_t k) {
    failingAllocation = k;
    allocations = 0;
}
int64_t allocationCount() { return allocations.load(); }
}  // namespace fault_injection

}  // namespace tessan

#endif
