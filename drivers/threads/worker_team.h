// Running batch work in slices on worker threads.
#ifndef TESSAN_DRIVERS_WORKER_TEAM_H
#define TESSAN_DRIVERS_WORKER_TEAM_H

#include <cstdint>

#include "drivers/threads/worker_args.h"

namespace tessan {

// One batch computation: `whole` covers all its points, each worth `kernelPointsEach`
// Q values of kernel work (the nodes of a smeared point), by which the job is cut.
// `stageWhenCut`: `whole.results` is the caller's final output, which a failed call
// must leave as it was; a call with this one job that is cut then computes into a
// private array and copies it there once every chunk has succeeded.
struct SlicedJob {
    WorkerEntry entry;
    WorkerArgs whole;
    int64_t kernelPointsEach = 1;
    bool stageWhenCut = false;
};

// Computes every job with a team of up to `threads` threads: the calling thread and up
// to threads - 1 of the process-wide workers, started on first need (at most
// NUM_CPUS - 1 of them). `nanoseconds` is the estimated work of all jobs on one thread.
// With threads <= 1 the calling thread computes the jobs whole, one after the other.
// Otherwise the call is posted with threads - 1 seats, and each job is cut into chunks
// (a few per thread, consecutive ranges) claimed from an atomic counter by the calling
// thread and by the idle workers that take a seat; the calling thread always works
// along, so it never waits for a worker that is slow to start. Workers that have gone to
// sleep are woken only when that pays: for long calls, and for calls that follow
// another closely. Several callers may run at once; a worker helps wherever a seat is
// free. When no worker is awake, or the host's own threads that call keep the
// processors busy, the calling thread computes everything.
// Returns when every chunk is finished: 0 or the first nonzero kernel code (1 also when
// the private array of a staged job cannot be obtained).
//
// Kernels compute each Q independently of its neighbours, so the results do not
// depend on the cut, the number of threads or who computed what.
int runSliced(const SlicedJob* jobs, int jobCount, int64_t threads, double nanoseconds);

// Joins every worker thread. Called at the clean-up message, before the module can be
// unloaded; no call may be running. Workers start again on the next need.
void stopWorkerPool();

}  // namespace tessan

#endif
