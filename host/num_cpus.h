// The number of processors this process may run on.
#ifndef TESSAN_HOST_NUM_CPUS_H
#define TESSAN_HOST_NUM_CPUS_H

#include <cstdint>

// Written by XOPMain only; read by the all-at-once drivers. 1 until XOPMain runs.
extern int32_t NUM_CPUS;

// Processors in the calling thread's scheduler affinity mask (so `taskset` limits it),
// or 1 when the operating system cannot tell.
int32_t countProcessors();

#endif
