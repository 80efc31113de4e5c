// A fixed team of threads that runs numbered tasks, for the model evaluations of one
// Jacobian or one generation, which are independent of each other. The calling thread
// takes part, so a pool of one thread starts none. Tasks are claimed from an atomic
// counter, with no lock on the way of work. Idle threads watch for the next round for
// half a millisecond before they sleep, as the rounds of a fit follow each other
// closely.
#ifndef TESSAN_FIT_TASK_POOL_H
#define TESSAN_FIT_TASK_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessan::fit {

class TaskPool {
public:
    // threads <= 0: one per processor of the CPU affinity (fit::processorCount()).
    explicit TaskPool(int threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Runs task(0) ... task(count - 1), each once, on the pool's threads and the calling
    // thread, and returns when all have finished. Tasks start in index order, each
    // thread taking the next index as it becomes free, so a task may wait for one of
    // lower index. Tasks must not throw. [one caller at a time]
    void run(size_t count, const std::function<void(size_t)>& task);

private:
    struct Round;
    void work();
    void joinRound();

    std::vector<std::thread> workers_;
    // The round being run, or nullptr. A thread counts itself in `visitors_` before it
    // reads the pointer and out after its last access to the round, and run() returns
    // only when the round is withdrawn and nobody is in it.
    alignas(64) std::atomic<Round*> current_{nullptr};
    std::atomic<unsigned long> rounds_{0};  // counts every round posted; idle threads watch it
    alignas(64) std::atomic<int> visitors_{0};
    // Sleeping: only there, never on the way of work.
    std::mutex sleepMutex_;
    std::condition_variable wake_;  // workers: a new round, or stopping
    std::condition_variable done_;  // the caller: its round finished
    std::atomic<int> sleepers_{0};
    std::atomic<bool> callerAsleep_{false};
    std::atomic<bool> stopping_{false};
};

}  // namespace tessan::fit

#endif
