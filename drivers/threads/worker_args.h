// One worker's share of a batch computation, and the thread entries that run a kernel
// on it. An entry returns the kernel's result code as its exit status.
#ifndef TESSAN_DRIVERS_WORKER_ARGS_H
#define TESSAN_DRIVERS_WORKER_ARGS_H

#include <cstdint>

namespace tessan {
struct SmearingPlan;
}

struct WorkerArgs {
    int64_t points;          // Q values in the slice
    int32_t mullayers;       // multilayer block, as the kernels take it
    int32_t appendlayer;
    int32_t mulrep;
    const double* coefs;     // coefficients, read only
    double* results;         // first output of the slice
    const double* qValues;   // first Q of the slice
    // Smeared entries only: the slice's points are output points, each computed on
    // the plan's nodes.
    const tessan::SmearingPlan* smearing = nullptr;
};

using WorkerEntry = void* (*)(void*);

// TessanCalcAll on the record.
void* TessanThreadWorker(void* args);
// TessanCalc_ImagAll on the record.
void* TessanImagThreadWorker(void* args);
// realReflectance on the record (the block fields are not read).
void* realReflectanceThreadWorker(void* args);

// The kernel's code from a thread entry's exit status.
inline int workerStatus(void* exitValue) {
    return static_cast<int>(reinterpret_cast<intptr_t>(exitValue));
}

#endif
