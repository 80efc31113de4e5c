// What a stand-in Host owns. Private to the stand-in library and its tests.
#ifndef TESSAN_STANDIN_HOST_STATE_H
#define TESSAN_STANDIN_HOST_STATE_H

#include <pthread.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "host/xop_abi.h"
#include "standin/standin_host.h"
#include "standin/wave.h"

namespace tessan::standin {

struct Host::State {
    pthread_t mainThread = pthread_self();
    std::atomic<int> version{900};
    std::atomic<int> getConversionFailure{0};
    std::atomic<int> storeConversionFailure{0};
    XOPHostCallbacks callbacks{};

    // The maps are guarded by `mutex`; the waves' elements are not, just as a host
    // hands out a wave's data to a function without locking it. Every call of a
    // function reads globals, from as many threads as a fit runs, and seldom are any
    // written: readers share the lock.
    mutable std::shared_mutex mutex;
    std::vector<std::unique_ptr<TessanWave>> waves;
    std::map<std::string, double> globals;

    TessanWaveHandle addWave(int type, int64_t points);
    bool fetchGlobal(const std::string& name, double* value) const;
};

// The table of host operations handed to plug-ins; host_context is the Host.
XOPHostCallbacks hostCallbacks();

// A global set on the Call that is running a function of `host` on this thread;
// false when there is none or it has no such global.
bool fetchCallGlobal(const Host& host, const std::string& name, double* value);

}  // namespace tessan::standin

#endif
