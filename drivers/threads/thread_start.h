// Starting a worker thread. One place, so that test builds can make starts fail.
#ifndef TESSAN_DRIVERS_THREAD_START_H
#define TESSAN_DRIVERS_THREAD_START_H

#include <pthread.h>

#include <cstdint>

namespace tessan {

#ifdef TESSAN_FAULT_INJECTION
bool threadStartPermitted();

namespace fault_injection {
// From now on, every thread start whose 1-based number is in [first, first + count)
// fails. count = 0 disables the injection and resets the count.
void failThreadStarts(int64_t first, int64_t count);
// Thread starts counted since the last failThreadStarts call.
int64_t threadStartCount();
}  // namespace fault_injection
#else
inline bool threadStartPermitted() { return true; }
#endif

// pthread_create with default attributes; false when the thread could not be started.
inline bool startThread(pthread_t* thread, void* (*entry)(void*), void* argument) {
    if (!threadStartPermitted()) return false;
    return pthread_create(thread, nullptr, entry, argument) == 0;
}

}  // namespace tessan

#endif
