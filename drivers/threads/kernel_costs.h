// What a batch kernel costs on one thread, per interface and Q value, on each kernel
// path: the drivers size their thread teams by it. A film of N layers has N + 1
// interfaces, so that a bare substrate costs something too. Figures from bench/ (the
// calibration benchmarks print the measured cost beside these), at 10 layers, the
// typical fit, where the size of the team matters most.
#ifndef TESSAN_DRIVERS_KERNEL_COSTS_H
#define TESSAN_DRIVERS_KERNEL_COSTS_H

#include <cstdint>

#include "kernels/batch/kernel_path.h"
#include "kernels/model/layer_model.h"

namespace tessan {

enum class BatchKernel {
    Real,       // TessanCalcAll, also both spin states of the polarised driver
    Absorbing,  // TessanCalc_ImagAll
    Parratt,    // realReflectance: one Q at a time on every path
};

// Nanoseconds per interface x Q of `kernel` on `path`. A path the table does not know
// costs what the AVX2 path costs.
double nanosecondsPerInterfaceQ(BatchKernel kernel, KernelPath path);

// Estimated nanoseconds of `kernel` on the active path over `points` Q values of a film
// of `layers` layers, with the repeats of `block` when the kernel inserts them.
double estimatedNanoseconds(BatchKernel kernel, int64_t layers, MultilayerBlock block, int64_t points);

}  // namespace tessan

#endif
