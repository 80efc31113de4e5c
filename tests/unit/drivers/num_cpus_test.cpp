// The processor count follows the scheduler's affinity mask, as `taskset` sets it.
#include <gtest/gtest.h>

#include <sched.h>

#include "host/num_cpus.h"

// Checks the count against the calling thread's current mask, then against a mask cut down to the
// first processor in it, and finally restores the saved mask so later tests keep their processors.
TEST(ProcessorCount, FollowsTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(saved), &saved));
    const int available = CPU_COUNT(&saved);
    EXPECT_EQ(available, countProcessors());

    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
    EXPECT_EQ(1, countProcessors());
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(saved), &saved));
}
