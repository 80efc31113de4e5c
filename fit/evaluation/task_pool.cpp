#include "fit/evaluation/task_pool.h"

#include <chrono>

namespace tessan::fit {

namespace {

// Waking a sleeping thread takes from tens of microseconds to milliseconds on a virtual
// machine, as long as a whole model evaluation; so a thread that has nothing to do
// first watches for work (yielding the processor) for this long before it sleeps.
constexpr std::chrono::microseconds kWatchBeforeSleeping{500};

template <class Done>
void watchUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

}  // namespace

TaskPool::TaskPool(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    if (threads <= 0) threads = 1;
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        stopping_flag_.store(true, std::memory_order_release);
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
        if (++finished_ == count_) {
            allFinished_.store(true, std::memory_order_release);
            done_.notify_all();
        }
    }
}

void TaskPool::work() {
    unsigned long seen = 0;
    for (;;) {
        watchUntil([&] {
            return round_.load(std::memory_order_acquire) != seen ||
                   stopping_flag_.load(std::memory_order_acquire);
        });
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || round_.load() != seen; });
        if (stopping_) return;
        seen = round_.load();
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
        allFinished_.store(false, std::memory_order_relaxed);
        round_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    takeTasks(lock);
    // The last tasks run on other threads and end within one evaluation: watch first.
    lock.unlock();
    watchUntil([&] { return allFinished_.load(std::memory_order_acquire); });
    lock.lock();
    done_.wait(lock, [&] { return finished_ == count_; });
    task_ = nullptr;
    count_ = 0;
}

}  // namespace tessan::fit
