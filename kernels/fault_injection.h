// Test-build switches that make chosen allocations or thread starts fail, so that
// every failure path can be exercised. Compiled only with TESSAN_FAULT_INJECTION;
// the shipped module has none of this.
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

// The same for starting worker threads: every start whose 1-based number is in
// [first, first + count) fails. count = 0 disables.
void failThreadStarts(int64_t first, int64_t count);
int64_t threadStartCount();

}  // namespace tessan::fault_injection

#endif
#endif
