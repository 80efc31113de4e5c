// A fixed team of threads that runs batches of independent tasks, for optimisers
// whose steps each need many model evaluations at once (a half ensemble of walkers).
//
// Threads: construct, run and destroy on one thread (the owner). The owner works
// along in every batch, so a pool of T threads starts T - 1. Tasks run on any thread
// of the pool, concurrently; a task must not call run() of the same pool.
#ifndef TESSAN_FIT_WORKER_POOL_H
#define TESSAN_FIT_WORKER_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessan::fit {

class WorkerPool {
public:
    // `threads` counts the owner; 0 means one per processor.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls task(i) once for every i in [0, count) and returns when all have
    // finished. The first exception a task throws is rethrown here, after the batch.
    void run(size_t count, const std::function<void(size_t)>& task);

private:
    void work();
    void drain();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(size_t)>* task_ = nullptr;
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    size_t finished_ = 0;      // workers done with the current batch
    uint64_t generation_ = 0;  // batches started
    bool stopping_ = false;
    std::exception_ptr failure_;
};

}  // namespace tessan::fit

#endif
