#include "drivers/worker_team.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "drivers/thread_start.h"
#include "host/num_cpus.h"
#include "kernels/buffer.h"

namespace tessan {

namespace {

// One piece of work: a kernel entry and its slice.
struct Chunk {
    WorkerEntry entry;
    WorkerArgs args;
};

// One call's chunks. Lives on the calling thread's stack. Chunks are claimed from an
// atomic counter; everything else is guarded by the pool's mutex. A worker enters a
// batch under the lock while it is queued and leaves it under the lock, and the caller
// unqueues its batch and waits until no worker is inside before it returns, so the
// batch outlives every worker that uses it.
struct Batch {
    Chunk* chunks = nullptr;
    int64_t count = 0;
    std::atomic<int64_t> nextChunk{0};
    std::atomic<int> workersInside{0};  // changed under the lock, watched without it
    int firstFailure = 0;
    Batch* nextInQueue = nullptr;
};

constexpr int kMaxWorkers = 256;
// Slices below a critical edge cost several times more than the rest, and virtual
// processors run unevenly: cut each slice into a few chunks taken from a shared
// counter, but keep chunks long enough to amortise their hand-out.
constexpr int64_t kChunksPerSlice = 4;
constexpr int64_t kMinimumChunkPoints = 32;

// Waking a sleeping thread takes from tens of microseconds to milliseconds on virtual
// processors, as long as a whole fit call. Fitting calls come in quick succession, so
// an idle worker first watches the queue for a while, yielding the processor, before
// it goes to sleep.
constexpr std::chrono::microseconds kWatchBeforeSleeping{500};

struct Pool {
    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable batchFinished;
    Batch* head = nullptr;
    Batch* tail = nullptr;
    bool stopping = false;
    int workers = 0;
    pthread_t threads[kMaxWorkers];
    // Mirrors of "the queue is not empty" and `stopping` that watching workers read
    // without the lock; written under it.
    std::atomic<bool> workQueued{false};
    std::atomic<bool> stopRequested{false};
};

Pool& pool() {
    static Pool instance;
    return instance;
}

void unlink(Pool& p, Batch* batch) {
    Batch* previous = nullptr;
    for (Batch* b = p.head; b != nullptr; previous = b, b = b->nextInQueue) {
        if (b != batch) continue;
        (previous != nullptr ? previous->nextInQueue : p.head) = b->nextInQueue;
        if (p.tail == b) p.tail = previous;
        p.workQueued.store(p.head != nullptr, std::memory_order_relaxed);
        return;
    }
}

// Returns soon after `done()` holds, or after `time`, yielding the processor meanwhile.
template <typename Done>
void watchUntil(std::chrono::microseconds time, Done done) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

void watchForWork(Pool& p) {
    watchUntil(kWatchBeforeSleeping, [&] {
        return p.workQueued.load(std::memory_order_relaxed) ||
               p.stopRequested.load(std::memory_order_relaxed);
    });
}

int runChunk(const Chunk& chunk) {
    WorkerArgs args = chunk.args;
    return workerStatus(chunk.entry(&args));
}

// Computes chunks of the batch until none is left; the first failure, or 0.
int drain(Batch& batch) {
    int failure = 0;
    for (;;) {
        const int64_t index = batch.nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (index >= batch.count) return failure;
        const int code = runChunk(batch.chunks[index]);
        if (failure == 0) failure = code;
    }
}

void* workerLoop(void*) {
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        if (!p.stopping && p.head == nullptr) {
            lock.unlock();
            watchForWork(p);
            lock.lock();
        }
        p.workAvailable.wait(lock, [&] { return p.stopping || p.head != nullptr; });
        if (p.stopping) return nullptr;
        Batch* batch = p.head;
        ++batch->workersInside;
        lock.unlock();
        const int failure = drain(*batch);
        lock.lock();
        // Every chunk is claimed now: the batch takes no more workers.
        unlink(p, batch);
        if (batch->firstFailure == 0) batch->firstFailure = failure;
        if (--batch->workersInside == 0) p.batchFinished.notify_all();
    }
}

// Starts workers up to `wanted`; a thread that cannot be started is simply not there.
void ensureWorkers(Pool& p, int wanted) {
    wanted = std::min(wanted, kMaxWorkers);
    while (p.workers < wanted) {
        if (!startThread(&p.threads[p.workers], workerLoop, nullptr)) return;
        ++p.workers;
    }
}

int64_t chunksFor(int64_t points, int64_t threads) {
    const int64_t slices = std::max<int64_t>(threads, 1);
    const int64_t wanted = slices * kChunksPerSlice;
    return std::max<int64_t>(slices, std::min<int64_t>(wanted, points / kMinimumChunkPoints));
}

WorkerArgs part(const WorkerArgs& whole, int64_t index, int64_t count) {
    const int64_t length = whole.points / count;
    WorkerArgs slice = whole;
    slice.points = index == count - 1 ? whole.points - index * length : length;
    slice.results = whole.results + index * length;
    slice.qValues = whole.qValues + index * length;
    return slice;
}

}  // namespace

int runSliced(const SlicedJob* jobs, int jobCount, int64_t threads) {
    if (threads <= 1 && jobCount == 1) {
        WorkerArgs args = jobs[0].whole;
        return workerStatus(jobs[0].entry(&args));
    }

    int64_t total = 0;
    for (int job = 0; job < jobCount; ++job) total += chunksFor(jobs[job].whole.points, threads);
    Buffer<Chunk> chunks;
    if (!chunks.allocate(total)) return 1;
    int64_t next = 0;
    for (int job = 0; job < jobCount; ++job) {
        const int64_t count = chunksFor(jobs[job].whole.points, threads);
        for (int64_t i = 0; i < count; ++i) chunks[next++] = Chunk{jobs[job].entry, part(jobs[job].whole, i, count)};
    }

    Pool& p = pool();
    Batch batch;
    batch.chunks = chunks.data();
    batch.count = total;

    std::unique_lock<std::mutex> lock(p.mutex);
    ensureWorkers(p, NUM_CPUS - 1);
    if (p.workers > 0) {
        if (p.tail != nullptr) {
            p.tail->nextInQueue = &batch;
        } else {
            p.head = &batch;
        }
        p.tail = &batch;
        p.workQueued.store(true, std::memory_order_relaxed);
        p.workAvailable.notify_all();
    }
    lock.unlock();
    // The calling thread takes chunks like any worker until none is left.
    const int failure = drain(batch);
    lock.lock();
    unlink(p, &batch);
    lock.unlock();
    // The last workers finish their chunks within microseconds; watch rather than sleep.
    watchUntil(kWatchBeforeSleeping, [&] { return batch.workersInside.load() == 0; });
    lock.lock();
    p.batchFinished.wait(lock, [&] { return batch.workersInside == 0; });
    return failure != 0 ? failure : batch.firstFailure;
}

void stopWorkerPool() {
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.stopping = true;
        p.stopRequested.store(true, std::memory_order_relaxed);
    }
    p.workAvailable.notify_all();
    for (int w = 0; w < p.workers; ++w) pthread_join(p.threads[w], nullptr);
    std::lock_guard<std::mutex> lock(p.mutex);
    p.workers = 0;
    p.stopping = false;
    p.stopRequested.store(false, std::memory_order_relaxed);
}

}  // namespace tessan
