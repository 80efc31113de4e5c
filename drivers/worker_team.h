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

// Computes every job with a team of `threads` threads: the calling thread and up to
// threads - 1 of the process-wide workers, started on first need (at most NUM_CPUS - 1
// of them). With threads <= 1 the calling thread computes the jobs whole, one after
// the other. Otherwise each job is cut into chunks (a few per thread, consecutive
// ranges) claimed from an atomic counter by the calling thread and by the workers it
// was handed to; the calling thread always works along, so it never waits for a worker
// that is slow to wake. Several callers may run at once, each with its own workers.
// When no worker is free or can be started the calling thread computes everything.
// Returns when every chunk is finished: 0 or the first nonzero kernel code.
//
// Kernels compute each Q independently of its neighbours, so the results do not
// depend on the cut, the number of threads or who computed what.
int runSliced(const SlicedJob* jobs, int jobCount, int64_t threads);

// Joins every worker thread. Called at the clean-up message, before the module can be
// unloaded; no call may be running. Workers start again on the next need.
void stopWorkerPool();

}  // namespace tessan

#endif
