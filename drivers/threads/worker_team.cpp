#include "drivers/threads/worker_team.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "drivers/threads/thread_start.h"
#include "kernels/memory/buffer.h"
#include "host/num_cpus.h"
#include "host/result_codes.h"

namespace tessan {

namespace {

constexpr int kMaxWorkers = 256;
// Slices below a critical edge cost more than the rest, workers join late when they
// have to wake first, and virtual processors run unevenly: cut the work into more
// chunks than threads, claimed from a shared counter. But a worker's first chunk runs
// two to three times slower than its next while it fetches the call's data from the
// caller's cache, and short chunks pay that more often: two per thread do best for a
// fit call (4.9 times one thread's speed on 15 processors, against 4.2 with four).
constexpr int64_t kChunksPerThread = 2;
constexpr int64_t kMinimumChunkPoints = 32;
// A long call is cut finer, so that the last chunks, which some threads finish while
// others wait, are short against the call.
constexpr double kLongestChunkNanoseconds = 100e3;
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
// The host's threads are those that called within this long: a thread of a fit calls
// every few tens of microseconds.
constexpr std::chrono::milliseconds kCallerWindow{1};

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

// How the jobs of a batch are cut: by the team's size and the estimated cost of a
// kernel point, the same for every chunk of the batch.
struct Cut {
    int64_t threads;
    double nanosecondsEach;  // per Q value of kernel work
};

// One call's work. Lives on the calling thread's stack and reaches a worker only
// through a seat at the call's posting (below); the calling thread closes the posting
// and waits until each worker that took a seat has checked out, so the batch outlives
// every worker inside it. Everything but the atomics is written before the batch is
// posted and only read after.
struct Batch {
    const SlicedJob* jobs = nullptr;
    int jobCount = 0;
    Cut cut{1, 0};
    int64_t chunkCount = 0;
    int wakesEach = 1;
    // On a line of its own: every claim writes it, and the fields above are read by
    // every chunk.
    alignas(64) std::atomic<int64_t> nextChunk{0};
    alignas(64) std::atomic<int> checkedOut{0};
    std::atomic<int> firstFailure{0};
    // Sleeping workers still to wake for the batch. Whoever works in the batch wakes
    // `wakesEach` of them, so that they are woken in a tree rather than one by one by
    // the calling thread.
    std::atomic<int> sleepersToWake{0};
};

// Where a calling thread posts its batch for the idle workers. The posting outlives
// every batch: a worker takes a seat first, and reads the batch only with a seat,
// which the calling thread waits for.
constexpr int kClosed = -(1 << 30);  // far below any count of late seat-takers
struct alignas(64) Posting {
    std::atomic<int> seats{kClosed};  // helpers still wanted
    std::atomic<Batch*> batch{nullptr};
};

constexpr int kPostings = 64;  // callers whose work is shared at once; more run alone

struct Worker {
    alignas(64) std::atomic<bool> sleeping{false};  // cleared by whoever wakes it
    std::atomic<bool> stopping{false};
    std::mutex sleepMutex;  // only for going to sleep and waking: never on the way of work
    std::condition_variable wakeUp;
    pthread_t thread{};
};

struct Pool {
    std::mutex startMutex;  // starting and joining threads
    std::atomic<int> workers{0};
    std::atomic<int> asleep{0};
    std::atomic<std::chrono::steady_clock::rep> lastSplitCallEnd{0};
    // How busy the processors are. A host that calls from many threads at once (a fit
    // evaluating many points concurrently) keeps its threads busy between calls too,
    // on its own work: the host's threads are counted as those that called within the
    // last window, by a bit each, with the workers inside batches. When they are as
    // many as the processors, a worker would only take a processor from a caller: it
    // neither joins nor spins.
    alignas(64) std::atomic<uint64_t> recentCallers{0};
    std::atomic<std::chrono::steady_clock::rep> windowStart{0};
    std::atomic<int> helping{0};
    std::atomic<int> processors{1};  // NUM_CPUS as the latest caller read it
    // Idle workers watch this line alone: a posting changes it once, and the calling
    // thread then goes on with its own share while the workers come in.
    alignas(64) std::atomic<uint64_t> posted{0};  // a bit per posting in use
    std::atomic<uint64_t> postings{0};            // counts every posting made
    Posting board[kPostings];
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

// A job's chunk length in points: a few chunks per thread, and more in a long call, so
// that no chunk is much longer than kLongestChunkNanoseconds; where the job's points
// are single Q values, a whole number of the vector kernels' groups of Q values, which
// a chunk boundary would otherwise split into two partly filled groups. A smeared point
// is a whole number of nodes: its chunks hold about as many nodes.
int64_t chunkLength(const SlicedJob& job, const Cut& cut) {
    const int64_t each = std::max<int64_t>(1, job.kernelPointsEach);
    const int64_t kernelPoints = job.whole.points * each;
    int64_t wanted = std::max<int64_t>(
        cut.threads, std::min<int64_t>(cut.threads * kChunksPerThread, kernelPoints / kMinimumChunkPoints));
    const double forLength = std::ceil(static_cast<double>(kernelPoints) * cut.nanosecondsEach / kLongestChunkNanoseconds);
    if (forLength > static_cast<double>(wanted))
        wanted = std::min<int64_t>(kernelPoints / kMinimumChunkPoints, static_cast<int64_t>(forLength));
    wanted = std::max<int64_t>(1, wanted);
    const int64_t length = (kernelPoints + wanted - 1) / wanted;
    const int64_t grouped = std::max<int64_t>(1, (length + kVectorGroup - 1) / kVectorGroup) * kVectorGroup;
    return each == 1 ? grouped : std::max<int64_t>(1, (length + each - 1) / each);
}

int64_t chunksFor(const SlicedJob& job, const Cut& cut) {
    const int64_t length = chunkLength(job, cut);
    return (job.whole.points + length - 1) / length;
}

WorkerArgs part(const SlicedJob& job, int64_t index, const Cut& cut) {
    const int64_t length = chunkLength(job, cut);
    WorkerArgs slice = job.whole;
    slice.points = std::min(length, job.whole.points - index * length);
    slice.results = job.whole.results + index * length;
    slice.qValues = job.whole.qValues + index * length;
    return slice;
}

// Computes chunk `index` of the batch: the jobs' chunks follow each other in order.
int runChunk(const Batch& batch, int64_t index) {
    for (int job = 0; job < batch.jobCount; ++job) {
        const int64_t count = chunksFor(batch.jobs[job], batch.cut);
        if (index < count) {
            WorkerArgs args = part(batch.jobs[job], index, batch.cut);
            return workerStatus(batch.jobs[job].entry(&args));
        }
        index -= count;
    }
    return 0;
}

// Wakes `w` if it sleeps; false when it was awake.
bool wake(Worker& w) {
    if (!w.sleeping.exchange(false)) return false;
    { std::lock_guard<std::mutex> lock(w.sleepMutex); }
    w.wakeUp.notify_one();
    return true;
}

// Wakes up to `most` of the sleepers still to wake for the batch.
void wakeSleepers(Pool& p, Batch& batch, int most) {
    const int workers = p.workers.load(std::memory_order_acquire);
    for (int i = 0; i < workers && most > 0; ++i) {
        if (!p.slots[i].sleeping.load(std::memory_order_relaxed)) continue;
        if (batch.sleepersToWake.fetch_sub(1, std::memory_order_relaxed) <= 0) return;
        if (wake(p.slots[i])) {
            --most;
        } else {
            batch.sleepersToWake.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

// Computes chunks until none is left; a worker that finds work wakes its share of the
// sleepers on its way in.
void drain(Pool& p, Batch& batch, bool wakeOthers) {
    for (bool first = true;; first = false) {
        const int64_t index = batch.nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (index >= batch.chunkCount) return;
        if (first && wakeOthers && batch.sleepersToWake.load(std::memory_order_relaxed) > 0)
            wakeSleepers(p, batch, batch.wakesEach);
        const int code = runChunk(batch, index);
        int none = 0;
        if (code != 0) batch.firstFailure.compare_exchange_strong(none, code, std::memory_order_relaxed);
    }
}

bool machineBusy(const Pool& p) {
    const int callers = __builtin_popcountll(p.recentCallers.load(std::memory_order_relaxed));
    return callers + p.helping.load(std::memory_order_relaxed) >= p.processors.load(std::memory_order_relaxed);
}

// A bit of its own for the calling thread (threads beyond 64 share them).
uint64_t callerBit() {
    static std::atomic<unsigned> threadsSeen{0};
    thread_local const uint64_t bit = uint64_t{1} << (threadsSeen.fetch_add(1, std::memory_order_relaxed) % 64);
    return bit;
}

// Counts the calling thread among the recent callers, starting a new window when the
// last one has passed.
void noteCaller(Pool& p) {
    const uint64_t bit = callerBit();
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto start = p.windowStart.load(std::memory_order_relaxed);
    if (now - start > std::chrono::steady_clock::duration(kCallerWindow).count()) {
        p.windowStart.store(now, std::memory_order_relaxed);
        p.recentCallers.store(bit, std::memory_order_relaxed);
    } else if ((p.recentCallers.load(std::memory_order_relaxed) & bit) == 0) {
        p.recentCallers.fetch_or(bit, std::memory_order_relaxed);
    }
}

// Works in every posted batch that still wants a helper, while the machine has a
// processor to spare; true when it worked in any.
bool helpWherePosted(Pool& p) {
    bool helped = false;
    for (uint64_t posted = p.posted.load(std::memory_order_acquire); posted != 0; posted &= posted - 1) {
        Posting& posting = p.board[__builtin_ctzll(posted)];
        if (posting.seats.load(std::memory_order_relaxed) <= 0) continue;
        if (machineBusy(p)) break;
        if (posting.seats.fetch_sub(1, std::memory_order_acquire) <= 0) continue;
        Batch* batch = posting.batch.load(std::memory_order_relaxed);
        p.helping.fetch_add(1, std::memory_order_relaxed);
        drain(p, *batch, true);
        p.helping.fetch_sub(1, std::memory_order_relaxed);
        // The last access to the batch: the calling thread may return after it.
        batch->checkedOut.fetch_add(1, std::memory_order_release);
        helped = true;
    }
    return helped;
}

// Waits until something is posted after `seen` or the pool stops: watching for a
// while, then asleep until woken. False when the pool stops.
bool awaitPosting(Pool& p, Worker& w, uint64_t seen) {
    const auto postedOrStopping = [&] {
        return p.postings.load(std::memory_order_acquire) != seen || w.stopping.load(std::memory_order_acquire);
    };
    const auto spin = machineBusy(p) ? std::chrono::microseconds{0} : kSpinBeforeYielding;
    if (!watchUntil(spin, kWatchBeforeSleeping, postedOrStopping)) {
        std::unique_lock<std::mutex> lock(w.sleepMutex);
        p.asleep.fetch_add(1);
        w.sleeping.store(true);
        // After the flag: a posting made from now on sees it and may wake the worker.
        if (postedOrStopping()) {
            w.sleeping.store(false);
        } else {
            w.wakeUp.wait(lock, [&] { return !w.sleeping.load() || w.stopping.load(); });
            w.sleeping.store(false);
        }
        p.asleep.fetch_sub(1);
    }
    return !w.stopping.load(std::memory_order_acquire);
}

void* workerLoop(void* slot) {
    Worker& w = *static_cast<Worker*>(slot);
    Pool& p = pool();
    for (;;) {
        const uint64_t seen = p.postings.load(std::memory_order_acquire);
        while (helpWherePosted(p)) {
        }
        if (!awaitPosting(p, w, seen)) return nullptr;
    }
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

// A free posting, now the caller's, or -1 when every one is in use.
int claimPosting(Pool& p) {
    uint64_t posted = p.posted.load(std::memory_order_relaxed);
    for (;;) {
        if (~posted == 0) return -1;
        const int free = __builtin_ctzll(~posted);
        if (p.posted.compare_exchange_weak(posted, posted | (uint64_t{1} << free), std::memory_order_acquire))
            return free;
    }
}

void releasePosting(Pool& p, int index) {
    p.posted.fetch_and(~(uint64_t{1} << index), std::memory_order_release);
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
    // Workers awake (a guess: they fall asleep and wake all the time). Cut in chunks
    // only when somebody is likely to share them. The cut depends on the team size
    // alone, so that a call makes the same kernel calls whoever helps.
    const int awake = p.workers.load(std::memory_order_acquire) - p.asleep.load(std::memory_order_relaxed);
    if (!started && !withSleepers && awake <= 0) return runAlone(jobs, jobCount);
    if (machineBusy(p)) return runAlone(jobs, jobCount);
    const int index = claimPosting(p);
    if (index < 0) return runAlone(jobs, jobCount);
    // The chunks of a cut call finish independently; a job that writes into its final
    // place computes into a private array first, so that a failed chunk leaves that
    // place as it was. A call computed in one piece needs none: a kernel writes only
    // when it succeeds.
    SlicedJob staged;
    Buffer<double> privateResults;
    double* finalResults = nullptr;
    if (jobCount == 1 && jobs[0].stageWhenCut) {
        if (!privateResults.allocate(jobs[0].whole.points)) {
            releasePosting(p, index);
            return kOutOfMemory;
        }
        staged = jobs[0];
        finalResults = staged.whole.results;
        staged.whole.results = privateResults.data();
        jobs = &staged;
    }

    Batch batch;
    batch.jobs = jobs;
    batch.jobCount = jobCount;
    int64_t kernelPoints = 0;
    for (int job = 0; job < jobCount; ++job)
        kernelPoints += jobs[job].whole.points * std::max<int64_t>(1, jobs[job].kernelPointsEach);
    batch.cut = {threads, kernelPoints > 0 ? nanoseconds / static_cast<double>(kernelPoints) : 0.0};
    batch.wakesEach = longCall ? kWakesEachInALongCall : 1;
    batch.sleepersToWake.store(withSleepers ? std::max(0, helpers - awake) : 0, std::memory_order_relaxed);
    for (int job = 0; job < jobCount; ++job) batch.chunkCount += chunksFor(jobs[job], batch.cut);
    Posting& posting = p.board[index];
    posting.batch.store(&batch, std::memory_order_relaxed);
    posting.seats.store(helpers, std::memory_order_release);
    // After the seats: a worker that sees the new count finds them.
    p.postings.fetch_add(1);
    if (batch.sleepersToWake.load(std::memory_order_relaxed) > 0) wakeSleepers(p, batch, batch.wakesEach);
    // The calling thread takes chunks like any worker until none is left.
    drain(p, batch, false);

    const int unused = posting.seats.exchange(kClosed, std::memory_order_relaxed);
    const int taken = helpers - std::clamp(unused, 0, helpers);
    const auto allOut = [&] { return batch.checkedOut.load(std::memory_order_acquire) == taken; };
    if (!watchUntil(kWatchBeforeSleeping, kWatchBeforeSleeping, allOut)) {
        while (!allOut()) std::this_thread::sleep_for(kCallerPollInterval);
    }
    releasePosting(p, index);
    const int code = batch.firstFailure.load(std::memory_order_relaxed);
    if (code == 0 && finalResults != nullptr) {
        for (int64_t i = 0; i < privateResults.size(); ++i) finalResults[i] = privateResults[i];
    }
    return code;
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
    Pool& p = pool();
    // Both written only when they change (much), so that many callers at once do not
    // take the line from each other at every call.
    if (p.processors.load(std::memory_order_relaxed) != NUM_CPUS)
        p.processors.store(NUM_CPUS, std::memory_order_relaxed);
    noteCaller(p);
    if (threads <= 1) return runAlone(jobs, jobCount);
    const int code = runTeam(p, jobs, jobCount, threads, nanoseconds);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (now - p.lastSplitCallEnd.load(std::memory_order_relaxed) >
        std::chrono::steady_clock::duration(kCallsInSuccession).count() / 16)
        p.lastSplitCallEnd.store(now, std::memory_order_relaxed);
    return code;
}

void stopWorkerPool() { stopWorkers(pool()); }

}  // namespace tessan
