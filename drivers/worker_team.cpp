#include "drivers/worker_team.h"

#include <pthread.h>

#include "drivers/thread_start.h"
#include "kernels/buffer.h"

namespace tessan {

namespace {

WorkerArgs sliceOf(const WorkerArgs& whole, int64_t slice, int64_t sliceCount) {
    const int64_t length = whole.points / sliceCount;
    const int64_t offset = slice * length;
    WorkerArgs part = whole;
    part.points = slice == sliceCount - 1 ? whole.points - offset : length;
    part.results = whole.results + offset;
    part.qValues = whole.qValues + offset;
    return part;
}

void keepFirstFailure(int* code, int status) {
    if (*code == 0) *code = status;
}

}  // namespace

int runSliced(const SlicedJob* jobs, int jobCount, int64_t slicesPerJob, bool callerTakesLastSlice) {
    const int64_t workersPerJob = callerTakesLastSlice ? slicesPerJob - 1 : slicesPerJob;
    const int64_t workerCount = workersPerJob * jobCount;
    Buffer<pthread_t> threads;
    Buffer<WorkerArgs> records;
    Buffer<bool> started;
    if (!threads.allocate(workerCount) || !records.allocate(workerCount) ||
        !started.allocate(workerCount))
        return 1;

    for (int job = 0; job < jobCount; ++job) {
        for (int64_t slice = 0; slice < workersPerJob; ++slice) {
            const int64_t w = job * workersPerJob + slice;
            records[w] = sliceOf(jobs[job].whole, slice, slicesPerJob);
            started[w] = startThread(&threads[w], jobs[job].entry, &records[w]);
        }
    }

    int callerCode = 0;
    if (callerTakesLastSlice) {
        for (int job = 0; job < jobCount; ++job) {
            WorkerArgs last = sliceOf(jobs[job].whole, slicesPerJob - 1, slicesPerJob);
            keepFirstFailure(&callerCode, workerStatus(jobs[job].entry(&last)));
        }
    }
    // Slices whose thread could not be started are computed here instead.
    for (int64_t w = 0; w < workerCount; ++w) {
        if (!started[w]) keepFirstFailure(&callerCode, workerStatus(jobs[w / workersPerJob].entry(&records[w])));
    }

    int workerCode = 0;
    for (int64_t w = 0; w < workerCount; ++w) {
        if (!started[w]) continue;
        void* exitValue = nullptr;
        pthread_join(threads[w], &exitValue);
        keepFirstFailure(&workerCode, workerStatus(exitValue));
    }
    return callerCode != 0 ? callerCode : workerCode;
}

}  // namespace tessan
