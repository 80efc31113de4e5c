// Counting the threads of this process, to see that the plug-in leaves none behind.
#ifndef TESSAN_TESTS_UNIT_RELIABILITY_THREADS_H
#define TESSAN_TESTS_UNIT_RELIABILITY_THREADS_H

#include <dirent.h>
#include <sched.h>

#include <chrono>
#include <thread>

namespace reliability {

// Entries of /proc/self/task: one per thread; -1 when it cannot be read.
inline int threadsInProcess() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

// The count once it stops changing: a thread that has just been joined can stay
// listed for a moment while the kernel finishes it off.
inline int settledThreadsInProcess() {
    int count = threadsInProcess();
    for (int tries = 0; tries < 200; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int again = threadsInProcess();
        if (again == count) return count;
        count = again;
    }
    return count;
}

// The count before the plug-in starts anything. A sanitizer runtime starts a thread of
// its own with the process's first extra thread, so one is started and joined first.
inline int threadsBeforeThePlugin() {
    std::thread([] {}).join();
    return settledThreadsInProcess();
}

// Processors this process may run on, as the plug-in counts them.
inline int processorsAvailable() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    return sched_getaffinity(0, sizeof(mask), &mask) == 0 ? CPU_COUNT(&mask) : 1;
}

}  // namespace reliability

#endif
