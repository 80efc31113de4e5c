// Running batch work in slices on worker threads.
#ifndef TESSAN_DRIVERS_WORKER_TEAM_H
#define TESSAN_DRIVERS_WORKER_TEAM_H

#include <cstdint>

#include "drivers/worker_args.h"

namespace tessan {

// One batch computation: `whole` covers all its points.
struct SlicedJob {
    WorkerEntry entry;
    WorkerArgs whole;
};

// Cuts every job into `slicesPerJob` equal slices (the last one also takes the
// remainder) and computes them all. With `callerTakesLastSlice` the calling thread
// computes the last slice of each job itself and every other slice goes to a worker
// thread; otherwise every slice goes to a worker and the caller only waits.
// A slice whose worker cannot be started is computed on the calling thread. Returns
// when every slice is finished: 0, or the first nonzero kernel code (the calling
// thread's first, then the workers' in start order), or 1 when the thread table cannot
// be obtained (nothing is computed then).
int runSliced(const SlicedJob* jobs, int jobCount, int64_t slicesPerJob, bool callerTakesLastSlice);

}  // namespace tessan

#endif
