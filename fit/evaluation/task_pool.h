// A fixed team of threads that runs numbered tasks, for the model evaluations of one
// Jacobian or one generation, which are independent of each other. The calling thread
// takes part, so a pool of one thread starts none. Idle threads watch for the next
// round for half a millisecond before they sleep, as the rounds of a fit follow each
// other closely.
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
    // threads <= 0: one per processor.
    explicit TaskPool(int threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Runs task(0) ... task(count - 1), each once, on the pool's threads and the calling
    // thread, and returns when all have finished. Tasks must not throw. [one caller at
    // a time]
    void run(size_t count, const std::function<void(size_t)>& task);

private:
    void work();
    void takeTasks(std::unique_lock<std::mutex>& lock);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(size_t)>* task_ = nullptr;
    size_t count_ = 0;
    size_t next_ = 0;      // the next task to hand out
    size_t finished_ = 0;  // tasks finished of the current run
    // Changed under the lock; read without it by threads watching for work.
    std::atomic<unsigned long> round_{0};
    std::atomic<bool> allFinished_{true};
    std::atomic<bool> stopping_flag_{false};
    bool stopping_ = false;
};

}  // namespace tessan::fit

#endif
