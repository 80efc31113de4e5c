// Counting the threads of this process, to see that the plug-in leaves none behind.
#ifndef TESSAN_TESTS_UNIT_RELIABILITY_THREADS_H
#define TESSAN_TESTS_UNIT_RELIABILITY_THREADS_H

#include <dirent.h>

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

}  // namespace reliability

#endif
