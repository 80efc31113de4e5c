#include "drivers/threads/worker_team.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "drivers/threads/thread_start.h"
#include "host/num_cpus.h"

namespace tessan {

namespace {

constexpr int kMaxWorkers = 256;
// Slices below a critical edge cost several times more than the rest, workers join
// late when they have to wake first, and virtual processors run unevenly: cut the work
// into a few chunks per thread, claimed from a shared counter, but keep chunks long
// enough to amortise their claim.
constexpr int64_t kChunksPerThread = 4;
constexpr int64_t kMinimumChunkPoints = 32;
constexpr int64_t kVectorGroup = 16;  // Q values; a multiple of every vector path's group

// Waking a sleeping thread takes from tens of microseconds to milliseconds on virtual
// processors, as long as a whole fit call. Fitting calls come in quick succession, so
// an idle worker first watches for work for a while before it goes to sleep: spinning
// at first, then yielding the processor to anything else that wants it.
constexpr std::chrono::microseconds kSpinBeforeYielding{50};
constexpr std::chrono::microseconds kWatchBeforeSleeping{500};
// The calling thread waits for the workers still inside its batch, which are running:
// it spins as long as a worker would watch, then polls at this interval.
constexpr std::chrono::microseconds kCallerPollInterval{50};
// Waking a worker costs the waking thread about 15 us, and the worker starts 30 us to
// milliseconds later, so a call of fit size gains nothing from sleepers, and loses. It
// wakes them only when they are likely to serve the calls that follow: when it comes
// soon after the previous split call (a fit in progress), one at a time. A call this
// long always wakes them, several at a time: the first to wake may be slow.
constexpr double kLongCallNanoseconds = 1e6;
constexpr std::chrono::milliseconds kCallsInSuccession{5};
constexpr int kWakesEachInALongCall = 4;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Returns soon after `done()` holds, or after `time`, spinning for the first `spin`
// and yielding the processor after that. True when `done()` held.
template <typename Done>
bool watchUntil(std::chrono::microseconds spin, std::chrono::microseconds time, Done done) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (done()) return true;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= time) return false;
        if (elapsed < spin) {
            relax();
        } else {
            std::this_thread::yield();
        }
    }
}

// One call's work. Lives on the calling thread's stack and reaches a worker only
// through the worker's offer slot (below); the calling thread withdraws every offer not
// taken and waits until each worker that took one has checked out, so the batch
// outlives every worker inside it. Everything but the atomics is written before the
// batch is offered (sleepers: before their count is published) and only read after.
struct Batch {
    const SlicedJob* jobs = nullptr;
    int jobCount = 0;
    int64_t threads = 1;
    int64_t chunkCount = 0;
    // On a line of its own: every claim writes it, and the fields above are read by
    // every chunk.
    alignas(64) std::atomic<int64_t> nextChunk{0};
    alignas(64) std::atomic<int> checkedOut{0};
    std::atomic<int> firstFailure{0};
    // Workers that were asleep when they were offered the batch. Whoever works in the
    // batch wakes `wakesEach` of them, so that they are woken in a tree rather than one
    // by one by the calling thread.
    int sleepers[kMaxWorkers];
    int wakesEach = 1;
    std::atomic<int> sleeperCount{0};
    std::atomic<int> nextSleeper{0};
};

// An offer slot holds nullptr (idle), a batch offered to the worker, or kTaken while
// the worker computes in the batch it took. Only the worker sets kTaken and nullptr
// after kTaken; the caller sets and withdraws its own offer.
Batch takenMark;
Batch* const kTaken = &takenMark;

struct alignas(64) Worker {
    std::atomic<Batch*> offer{nullptr};
    // Set before the worker checks its offer for the last time and goes to sleep; an
    // offer made while it is set is followed by a wake-up.
    std::atomic<bool> sleeping{false};
    std::atomic<bool> stopping{false};
    std::mutex sleepMutex;  // only for going to sleep and waking: never on the way of work
    std::condition_variable wakeUp;
    pthread_t thread{};
};

struct Pool {
    std::mutex startMutex;  // starting and joining threads
    std::atomic<int> workers{0};
    std::atomic<std::chrono::steady_clock::rep> lastSplitCallEnd{0};
    Worker slots[kMaxWorkers];

    // A host that exits without the clean-up message leaves its workers parked on
    // their condition variables, and destroying a condition variable that threads wait
    // on blocks: the pool stops them first, so the process can end.
    ~Pool();
};

void stopWorkers(Pool& p);
Pool::~Pool() { stopWorkers(*this); }

Pool& pool() {
    static Pool instance;
    return instance;
}

// A job's chunk length: about a few chunks per thread, and a whole number of the
// vector kernels' groups of Q values, which a chunk boundary would otherwise split
// into two partly filled groups.
int64_t chunkLength(int64_t points, int64_t threads) {
    const int64_t wanted =
        std::max<int64_t>(threads, std::min<int64_t>(threads * kChunksPerThread, points / kMinimumChunkPoints));
    const int64_t length = (points + wanted - 1) / wanted;
    return std::max<int64_t>(1, (length + kVectorGroup - 1) / kVectorGroup) * kVectorGroup;
}

int64_t chunksFor(int64_t points, int64_t threads) {
    const int64_t length = chunkLength(points, threads);
    return (points + length - 1) / length;
}

WorkerArgs part(const WorkerArgs& whole, int64_t index, int64_t threads) {
    const int64_t length = chunkLength(whole.points, threads);
    WorkerArgs slice = whole;
    slice.points = std::min(length, whole.points - index * length);
    slice.results = whole.results + index * length;
    slice.qValues = whole.qValues + index * length;
    return slice;
}

// Computes chunk `index` of the batch: the jobs' chunks follow each other in order.
int runChunk(const Batch& batch, int64_t index) {
    for (int job = 0; job < batch.jobCount; ++job) {
        const int64_t count = chunksFor(batch.jobs[job].whole.points, batch.threads);
        if (index < count) {
            WorkerArgs args = part(batch.jobs[job].whole, index, batch.threads);
            return workerStatus(batch.jobs[job].entry(&args));
        }
        index -= count;
    }
    return 0;
}

void wake(Worker& w) {
    { std::lock_guard<std::mutex> lock(w.sleepMutex); }
    w.wakeUp.notify_one();
}

// Wakes up to `most` of the batch's sleepers that nobody has woken yet.
void wakeSleepers(Batch& batch, int most) {
    const int count = batch.sleeperCount.load(std::memory_order_acquire);
    for (int woken = 0; woken < most; ++woken) {
        int next = batch.nextSleeper.load(std::memory_order_relaxed);
        do {
            if (next >= count) return;
        } while (!batch.nextSleeper.compare_exchange_weak(next, next + 1, std::memory_order_relaxed));
        wake(pool().slots[batch.sleepers[next]]);
    }
}

// Computes chunks until none is left; a worker that finds work wakes its share of the
// sleepers on its way in.
void drain(Batch& batch, bool wakeOthers) {
    for (bool first = true;; first = false) {
        const int64_t index = batch.nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (index >= batch.chunkCount) return;
        if (first && wakeOthers) wakeSleepers(batch, batch.wakesEach);
        const int code = runChunk(batch, index);
        int none = 0;
        if (code != 0) batch.firstFailure.compare_exchange_strong(none, code, std::memory_order_relaxed);
    }
}

// The batch offered to `w`, now taken, or nullptr: the caller may withdraw an offer.
Batch* take(Worker& w) {
    Batch* offered = w.offer.load(std::memory_order_acquire);
    if (offered == nullptr || offered == kTaken) return nullptr;
    return w.offer.compare_exchange_strong(offered, kTaken, std::memory_order_acquire) ? offered : nullptr;
}

// Waits for a batch and takes it; nullptr when the pool stops.
Batch* nextBatch(Worker& w) {
    for (;;) {
        Batch* batch = nullptr;
        const auto takenOrStopping = [&] {
            return (batch = take(w)) != nullptr || w.stopping.load(std::memory_order_acquire);
        };
        if (watchUntil(kSpinBeforeYielding, kWatchBeforeSleeping, takenOrStopping)) return batch;
        std::unique_lock<std::mutex> lock(w.sleepMutex);
        w.sleeping.store(true);
        w.wakeUp.wait(lock, [&] {
            const Batch* offered = w.offer.load();
            return w.stopping.load() || (offered != nullptr && offered != kTaken);
        });
        w.sleeping.store(false);
    }
}

void* workerLoop(void* slot) {
    Worker& w = *static_cast<Worker*>(slot);
    while (Batch* batch = nextBatch(w)) {
        drain(*batch, true);
        w.offer.store(nullptr, std::memory_order_release);
        // The last access to the batch: the calling thread may return after it.
        batch->checkedOut.fetch_add(1, std::memory_order_release);
    }
    return nullptr;
}

// Starts workers up to `wanted`; a thread that cannot be started is simply not there.
// True when it started any.
bool ensureWorkers(Pool& p, int wanted) {
    wanted = std::min(wanted, kMaxWorkers);
    if (p.workers.load(std::memory_order_acquire) >= wanted) return false;
    std::lock_guard<std::mutex> lock(p.startMutex);
    bool started = false;
    for (int n = p.workers.load(std::memory_order_relaxed); n < wanted; ++n) {
        Worker& w = p.slots[n];
        if (!startThread(&w.thread, workerLoop, &w)) break;
        p.workers.store(n + 1, std::memory_order_release);
        started = true;
    }
    return started;
}

// Whether any worker is idle and could take an offer: a guess, since workers change
// state all the time.
bool anyIdleWorker(const Pool& p, bool withSleepers) {
    const int available = p.workers.load(std::memory_order_acquire);
    for (int i = 0; i < available; ++i) {
        const Worker& w = p.slots[i];
        if (w.offer.load(std::memory_order_relaxed) != nullptr) continue;
        if (withSleepers || !w.sleeping.load(std::memory_order_relaxed)) return true;
    }
    return false;
}

// Offers the batch to up to `wanted` idle workers, those awake first, and notes which
// took the offer in `offered`; returns their number. Sleepers are noted in the batch.
int offerToWorkers(Pool& p, Batch& batch, int wanted, bool withSleepers, int* offered) {
    const int available = p.workers.load(std::memory_order_acquire);
    int count = 0, sleepers = 0;
    for (const bool asleep : {false, true}) {
        if (asleep && !withSleepers) break;
        for (int i = 0; i < available && count < wanted; ++i) {
            Worker& w = p.slots[i];
            if (w.sleeping.load(std::memory_order_relaxed) != asleep) continue;
            Batch* idle = nullptr;
            if (!w.offer.compare_exchange_strong(idle, &batch)) continue;
            offered[count++] = i;
            // After the offer: a worker not yet asleep now is sure to see the offer.
            if (w.sleeping.load()) {
                if (!withSleepers) {
                    // It fell asleep just now: take the offer back, or it was taken.
                    Batch* mine = &batch;
                    if (w.offer.compare_exchange_strong(mine, nullptr)) --count;
                    continue;
                }
                batch.sleepers[sleepers++] = i;
            }
        }
    }
    batch.sleeperCount.store(sleepers, std::memory_order_release);
    return count;
}

// Withdraws the offers nobody took and waits until every worker that took one has
// checked out of the batch.
void collectWorkers(Pool& p, Batch& batch, const int* offered, int count) {
    int taken = 0;
    for (int k = 0; k < count; ++k) {
        Batch* mine = &batch;
        if (!p.slots[offered[k]].offer.compare_exchange_strong(mine, nullptr)) ++taken;
    }
    const auto allOut = [&] { return batch.checkedOut.load(std::memory_order_acquire) == taken; };
    if (watchUntil(kWatchBeforeSleeping, kWatchBeforeSleeping, allOut)) return;
    while (!allOut()) std::this_thread::sleep_for(kCallerPollInterval);
}

// The calling thread alone, each job whole.
int runAlone(const SlicedJob* jobs, int jobCount) {
    for (int job = 0; job < jobCount; ++job) {
        WorkerArgs args = jobs[job].whole;
        if (const int code = workerStatus(jobs[job].entry(&args)); code != 0) return code;
    }
    return 0;
}

bool soonAfterTheLastSplitCall(const Pool& p, std::chrono::steady_clock::time_point now) {
    const std::chrono::steady_clock::duration last(p.lastSplitCallEnd.load(std::memory_order_relaxed));
    return now - std::chrono::steady_clock::time_point(last) < kCallsInSuccession;
}

int runTeam(Pool& p, const SlicedJob* jobs, int jobCount, int64_t threads, double nanoseconds) {
    const int helpers = static_cast<int>(std::min<int64_t>({threads - 1, NUM_CPUS - 1, kMaxWorkers}));
    const bool started = ensureWorkers(p, helpers);
    const bool longCall = nanoseconds >= kLongCallNanoseconds;
    const bool withSleepers = longCall || soonAfterTheLastSplitCall(p, std::chrono::steady_clock::now());
    // Cut in chunks only when somebody is likely to share them. The cut depends on the
    // team size alone, so that a call makes the same kernel calls whoever helps.
    if (!started && !anyIdleWorker(p, withSleepers)) return runAlone(jobs, jobCount);

    Batch batch;
    batch.jobs = jobs;
    batch.jobCount = jobCount;
    batch.threads = threads;
    batch.wakesEach = longCall ? kWakesEachInALongCall : 1;
    for (int job = 0; job < jobCount; ++job) batch.chunkCount += chunksFor(jobs[job].whole.points, batch.threads);
    int offered[kMaxWorkers];
    const int count = offerToWorkers(p, batch, helpers, withSleepers, offered);
    wakeSleepers(batch, batch.wakesEach);
    // The calling thread takes chunks like any worker until none is left.
    drain(batch, false);
    collectWorkers(p, batch, offered, count);
    return batch.firstFailure.load(std::memory_order_relaxed);
}

void stopWorkers(Pool& p) {
    std::lock_guard<std::mutex> lock(p.startMutex);
    const int workers = p.workers.load();
    for (int i = 0; i < workers; ++i) {
        p.slots[i].stopping.store(true);
        wake(p.slots[i]);
    }
    for (int i = 0; i < workers; ++i) {
        pthread_join(p.slots[i].thread, nullptr);
        p.slots[i].stopping.store(false);
    }
    p.workers.store(0);
}

}  // namespace

int runSliced(const SlicedJob* jobs, int jobCount, int64_t threads, double nanoseconds) {
    if (threads <= 1) return runAlone(jobs, jobCount);
    Pool& p = pool();
    const int code = runTeam(p, jobs, jobCount, threads, nanoseconds);
    p.lastSplitCallEnd.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                             std::memory_order_relaxed);
    return code;
}

void stopWorkerPool() { stopWorkers(pool()); }

}  // namespace tessan
