/*
 * Runs rounds of indexed tasks on threads that sleep in between, with the caller working along.
 * run() publishes a round under the mutex, wakes the workers and joins them in takeTasks, which
 * hands out indices under the lock and releases it only while a task runs. run() returns when the
 * finished tasks reach the count.
 */
#include "fit/task_pool.h"

namespace tessan::fit {

TaskPool::TaskPool(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    if (threads <= 0) threads = 1;
    // Starts at 1 because the thread that calls run() is one of the team.
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

// Takes tasks of the current round while there are any. Called and returns with the
// lock held; the round cannot change while a task of it is unfinished.
void TaskPool::takeTasks(std::unique_lock<std::mutex>& lock) {
    const std::function<void(size_t)>& task = *task_;
    while (next_ < count_) {
        const size_t index = next_++;
        lock.unlock();
        task(index);
        lock.lock();
        if (++finished_ == count_) done_.notify_all();
    }
}

void TaskPool::work() {
    unsigned long seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Comparing round numbers filters out spurious wake-ups and keeps a worker from entering
        // the same round twice.
        wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_) return;
        seen = round_;
        // A worker may wake only after the others have finished the round and run() has cleared
        // the task.
        if (task_ != nullptr) takeTasks(lock);
    }
}

void TaskPool::run(size_t count, const std::function<void(size_t)>& task) {
    if (count == 0) return;
    if (workers_.empty() || count == 1) {
        for (size_t i = 0; i < count; ++i) task(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        finished_ = 0;
        ++round_;
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    takeTasks(lock);
    done_.wait(lock, [&] { return finished_ == count_; });
    task_ = nullptr;
    count_ = 0;
}

}  // namespace tessan::fit
