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

// Computes every job spread over `threads` threads: the calling thread and the
// process-wide workers. With threads = 1 and one job the calling thread computes it
// alone. Otherwise each job is cut into chunks (a few per thread, consecutive ranges)
// taken from a shared counter by the calling thread and by up to NUM_CPUS - 1 worker
// threads, started on first need. Several callers may run at once; workers serve
// them in turn. When no worker can be started the calling thread computes everything.
// Returns when every chunk is finished: 0, the first nonzero kernel code, or 1 when
// the chunk table cannot be obtained (nothing is computed then).
//
// Kernels compute each Q independently of its neighbours, so the results do not
// depend on the cut, the number of threads or who computed what.
int runSliced(const SlicedJob* jobs, int jobCount, int64_t threads);

// Joins every worker thread. Called at the clean-up message, before the module can be
// unloaded; no call may be running. Workers start again on the next need.
void stopWorkerPool();

}  // namespace tessan

#endif
