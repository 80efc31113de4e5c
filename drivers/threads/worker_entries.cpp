/*
 * Adapts the batch kernels to the pthread entry signature: an entry reads a WorkerArgs record,
 * runs its kernel on that slice and hands the result code back as a pointer.
 */
#include "drivers/threads/worker_args.h"

#include "kernels/batch/batch.h"
#include "kernels/scalar/parratt.h"

namespace {
// Widened to pointer size before the cast, so workerStatus gets the same int back, negative codes
// included.
void* exitStatus(int code) { return reinterpret_cast<void*>(static_cast<intptr_t>(code)); }
}  // namespace

void* TessanThreadWorker(void* args) {
    const WorkerArgs& w = *static_cast<const WorkerArgs*>(args);
    return exitStatus(TessanCalcAll(w.coefs, w.results, w.qValues, w.points, w.mullayers,
                                    w.appendlayer, w.mulrep));
}

void* TessanImagThreadWorker(void* args) {
    const WorkerArgs& w = *static_cast<const WorkerArgs*>(args);
    return exitStatus(TessanCalc_ImagAll(w.coefs, w.results, w.qValues, w.points, w.mullayers,
                                         w.appendlayer, w.mulrep));
}

void* realReflectanceThreadWorker(void* args) {
    const WorkerArgs& w = *static_cast<const WorkerArgs*>(args);
    return exitStatus(realReflectance(w.coefs, w.results, w.qValues, w.points));
}
