/*
 * Runs batches whose indices the owner and the workers draw from an atomic counter, so the mutex
 * is needed only around a batch and for a thrown exception. run() sets up the batch, advances
 * generation_, drains along with the workers and waits for each of them to report.
 */
#include "fit/worker_pool.h"

namespace tessan::fit {

WorkerPool::WorkerPool(int threads) {
    int total = threads;
    if (total <= 0) total = static_cast<int>(std::thread::hardware_concurrency());
    if (total < 1) total = 1;
    workers_.reserve(static_cast<size_t>(total - 1));
    for (int i = 1; i < total; ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void WorkerPool::drain() {
    // task_ and count_ are read without the lock: they were set before generation_ changed and
    // stay until all workers have reported. Each thread overshoots once, so 10 tasks on 4 threads
    // leave next_ at 14.
    for (size_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
        try {
            (*task_)(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Later exceptions are dropped, and the remaining indices still run.
            if (!failure_) failure_ = std::current_exception();
        }
    }
}

void WorkerPool::work() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        lock.unlock();
        drain();
        lock.lock();
        // Counts workers, not tasks; the owner is not included.
        if (++finished_ == workers_.size()) done_.notify_all();
    }
}

void WorkerPool::run(size_t count, const std::function<void(size_t)>& task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        count_ = count;
        next_.store(0);
        failure_ = nullptr;
        finished_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    drain();
    std::exception_ptr failure;
    {
        // Every worker takes part in every batch, so none can still be inside this one
        // when the next begins or the task goes out of scope.
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return finished_ == workers_.size(); });
        task_ = nullptr;
        failure = failure_;
    }
    // Thrown after the batch is closed and the lock released, so the pool can take another batch.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tessan::fit
