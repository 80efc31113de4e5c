#include "drivers/worker_team.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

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

// One call's chunks. Lives on the calling thread's stack; every field is guarded by the
// pool's mutex. A chunk is claimed under the lock, so a batch outlives every worker
// that still runs one of its chunks.
struct Batch {
    Chunk* chunks = nullptr;
    int64_t count = 0;
    int64_t nextChunk = 0;
    int64_t unfinished = 0;
    int firstFailure = 0;
    Batch* nextInQueue = nullptr;
};

constexpr int kMaxWorkers = 256;
// Slices below a critical edge cost several times more than the rest, and virtual
// processors run unevenly: cut each slice into a few chunks taken from a shared
// counter, but keep chunks long enough to amortise their hand-out.
constexpr int64_t kChunksPerSlice = 4;
constexpr int64_t kMinimumChunkPoints = 32;

struct Pool {
    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable batchFinished;
    Batch* head = nullptr;
    Batch* tail = nullptr;
    bool stopping = false;
    int workers = 0;
    pthread_t threads[kMaxWorkers];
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
        return;
    }
}

// Takes the next chunk of a batch; the caller holds the lock. A batch leaves the queue
// with its last chunk, so every queued batch has work left.
int64_t claimChunk(Pool& p, Batch* batch) {
    const int64_t index = batch->nextChunk++;
    if (batch->nextChunk == batch->count) unlink(p, batch);
    return index;
}

void finishChunk(Pool& p, Batch* batch, int code) {
    if (code != 0 && batch->firstFailure == 0) batch->firstFailure = code;
    if (--batch->unfinished == 0) p.batchFinished.notify_all();
}

int runChunk(const Chunk& chunk) {
    WorkerArgs args = chunk.args;
    return workerStatus(chunk.entry(&args));
}

void* workerLoop(void*) {
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.workAvailable.wait(lock, [&] { return p.stopping || p.head != nullptr; });
        if (p.stopping) return nullptr;
        Batch* batch = p.head;
        const int64_t index = claimChunk(p, batch);
        lock.unlock();
        const int code = runChunk(batch->chunks[index]);
        lock.lock();
        finishChunk(p, batch, code);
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
    batch.unfinished = total;

    std::unique_lock<std::mutex> lock(p.mutex);
    ensureWorkers(p, NUM_CPUS - 1);
    if (p.workers > 0) {
        if (p.tail != nullptr) p.tail->nextInQueue = &batch;
        else p.head = &batch;
        p.tail = &batch;
        p.workAvailable.notify_all();
    }
    // The calling thread takes chunks like any worker until none is left.
    while (batch.nextChunk < batch.count) {
        const int64_t index = claimChunk(p, &batch);
        lock.unlock();
        const int code = runChunk(batch.chunks[index]);
        lock.lock();
        finishChunk(p, &batch, code);
    }
    p.batchFinished.wait(lock, [&] { return batch.unfinished == 0; });
    return batch.firstFailure;
}

void stopWorkerPool() {
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.stopping = true;
    }
    p.workAvailable.notify_all();
    for (int w = 0; w < p.workers; ++w) pthread_join(p.threads[w], nullptr);
    std::lock_guard<std::mutex> lock(p.mutex);
    p.workers = 0;
    p.stopping = false;
}

}  // namespace tessan
