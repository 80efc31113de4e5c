/*
 * Evaluates one reflectivity point for the host after checking the coefficient wave. Both entry
 * points share one routine and differ only in header length and kernel. The checks run from thread
 * to wave to length, because each later step relies on the earlier ones, and the kernel runs only
 * when all have passed.
 */
#include "host/point_functions.h"

#include "host/coefficient_count.h"
#include "host/multilayer_globals.h"
#include "host/result_codes.h"
#include "kernels/scalar/single_q.h"

namespace {

using Kernel = int (*)(const double*, double, tessan::MultilayerBlock, double*);

// Shared by both point functions; `header` is the layout's entry count before the layers.
int pointFunction(FitParams* params, int64_t header, Kernel kernel) {
    using namespace tessan;
    // On newer hosts the version test short-circuits, so the thread is not queried.
    if (igorVersion < kThreadSafeHostVersion && !RunningInMainThread()) return kNotFromThisThread;
    if (params->coefWave == nullptr) {
        SetNaN64(&params->result);
        return kNullWave;
    }
    if (WaveType(params->coefWave) != TESSAN_WAVE_FLOAT64) {
        SetNaN64(&params->result);
        return kWrongWaveType;
    }

    const int64_t points = WavePoints(params->coefWave);
    // Must precede the read of coefs[0], which needs a wave at least as long as the header.
    if (points < header || (points - header) % 4 != 0) return kBadCoefficientCount;
    const double* coefs = static_cast<const double*>(WaveData(params->coefWave));
    int64_t layers = 0;
    if (!readLayerCount(coefs[0], &layers)) return kBadCoefficientCount;
    // With a header of 6, 18 points and 2 layers, (18 - 6 - 8) / 4 leaves 1 spare group, so a
    // requested block of 2 layers is refused below.
    const int64_t spare = spareGroups(points, header, layers);
    if (spare < 0) return kBadCoefficientCount;
    // The globals are read once, so the block checked here is the block evaluated.
    const MultilayerBlock block = readPointFunctionBlock();
    if (block.requested() && block.mullayers > spare) return kBadCoefficientCount;

    return kernel(coefs, params->x, block, &params->result);
}

}  // namespace

int Tessan(FitParams* params) {
    return pointFunction(params, tessan::real_layout::kHeader, Tessancalc);
}

int Tessan_imag(FitParams* params) {
    return pointFunction(params, tessan::absorbing_layout::kHeader, Tessancalc_imag);
}
