#include "fit/evaluation/task_pool.h"

#include <chrono>

#include "fit/problem/count_limits.h"

namespace tessan::fit {

namespace {

// Waking a sleeping thread takes from tens of microseconds to milliseconds on a virtual
// machine, as long as a whole model evaluation; so a thread that has nothing to do
// first watches for work for this long before it sleeps: spinning for the first
// kSpinBeforeYielding, as the next round of a fit comes within microseconds, then
// yielding the processor. A yield is a system call, and fifteen threads yielding at
// once contend for the scheduler's locks on virtual processors: spinning answers
// sooner and leaves the kernel alone.
constexpr std::chrono::microseconds kSpinBeforeYielding{50};
constexpr std::chrono::microseconds kWatchBeforeSleeping{500};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// True as soon as `done()` holds, false after watching for kWatchBeforeSleeping.
template <class Done>
bool watchUntil(Done done) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 16; ++i) {  // about half a microsecond between clock reads
            if (done()) return true;
            relax();
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= kWatchBeforeSleeping) return false;
        if (elapsed >= kSpinBeforeYielding) std::this_thread::yield();
    }
}

}  // namespace

// One run's tasks. Lives on the calling thread's stack; see current_.
struct TaskPool::Round {
    const std::function<void(size_t)>* task = nullptr;
    size_t count = 0;
    alignas(64) std::atomic<size_t> next{0};  // the next task to hand out
    alignas(64) std::atomic<size_t> finished{0};
};

TaskPool::TaskPool(int threads) {
    // The processors this process may run on, not those of the machine: under a CPU
    // affinity (taskset, a container's share) more threads would only take turns.
    if (threads <= 0) threads = processorCount();
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard<std::mutex> lock(sleepMutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

// Takes tasks of the round posted now, if any, until none is left.
void TaskPool::joinRound() {
    visitors_.fetch_add(1);
    if (Round* round = current_.load()) {
        for (;;) {
            const size_t index = round->next.fetch_add(1, std::memory_order_relaxed);
            if (index >= round->count) break;
            (*round->task)(index);
            if (round->finished.fetch_add(1) + 1 == round->count &&
                callerAsleep_.load()) {
                { std::lock_guard<std::mutex> lock(sleepMutex_); }
                done_.notify_one();
            }
        }
    }
    // The last access to the round: the caller may return after it.
    visitors_.fetch_sub(1, std::memory_order_release);
}

void TaskPool::work() {
    unsigned long seen = 0;
    for (;;) {
        const auto posted = [&] { return rounds_.load() != seen || stopping_.load(); };
        if (!watchUntil(posted)) {
            std::unique_lock<std::mutex> lock(sleepMutex_);
            sleepers_.fetch_add(1);
            // After the count: a round posted from now on wakes the sleepers.
            wake_.wait(lock, posted);
            sleepers_.fetch_sub(1);
        }
        if (stopping_.load()) return;
        seen = rounds_.load();
        joinRound();
    }
}

void TaskPool::run(size_t count, const std::function<void(size_t)>& task) {
    if (count == 0) return;
    if (workers_.empty() || count == 1) {
        for (size_t i = 0; i < count; ++i) task(i);
        return;
    }
    Round round;
    round.task = &task;
    round.count = count;
    current_.store(&round);
    rounds_.fetch_add(1);
    if (sleepers_.load() > 0) {
        { std::lock_guard<std::mutex> lock(sleepMutex_); }
        wake_.notify_all();
    }
    joinRound();

    // The last tasks run on other threads and end within one evaluation: watch first.
    const auto finished = [&] { return round.finished.load() == count; };
    if (!watchUntil(finished)) {
        std::unique_lock<std::mutex> lock(sleepMutex_);
        callerAsleep_.store(true);
        // After the flag: the thread that finishes the last task sees it and wakes us.
        done_.wait(lock, finished);
        callerAsleep_.store(false);
    }
    current_.store(nullptr);
    while (visitors_.load() != 0) std::this_thread::yield();
}

}  // namespace tessan::fit
