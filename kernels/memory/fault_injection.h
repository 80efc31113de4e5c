// Test-build switch that makes a chosen allocation fail, so that every failure path
// can be exercised (thread starts have theirs in drivers/threads/thread_start.h).
// Compiled only with TESSAN_FAULT_INJECTION; the shipped module has none of this.
#ifndef TESSAN_KERNELS_FAULT_INJECTION_H
#define TESSAN_KERNELS_FAULT_INJECTION_H

#ifdef TESSAN_FAULT_INJECTION

#include <cstdint>

namespace tessan::fault_injection {

// From now on, the k-th allocation (1-based, counted across all threads) fails, and
// only that one. 0 disables the injection and resets the count.
void failAllocation(int64_t k);
// Allocations counted since the last failAllocation call.
int64_t allocationCount();

}  // namespace tessan::fault_injection

#endif
#endif
