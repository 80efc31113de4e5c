/*
 * Counts processors through the platform's own call, falling back to 1 so that the result is at
 * least 1.
 */
#include "host/num_cpus.h"

#if defined(__linux__)
#include <sched.h>
#elif defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#else
#include <unistd.h>
#endif

int32_t NUM_CPUS = 1;

int32_t countProcessors() {
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0) return 1;
    const int count = CPU_COUNT(&mask);
    return count > 0 ? count : 1;
#elif defined(__APPLE__)
    int mib[2] = {CTL_HW, HW_NCPU};
    int32_t count = 1;
    size_t length = sizeof(count);
    if (sysctl(mib, 2, &count, &length, nullptr, 0) != 0 || count < 1) return 1;
    return count;
#else
    // sysconf returns -1 when it cannot tell, which the test below turns into 1.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int32_t>(count) : 1;
#endif
}
