/*
 * Computes both spin states by running the real-layout kernel twice, on coefficients whose SLDs
 * are shifted up or down by the magnetic part. Tessan_bmagAll validates the waves and the
 * coefficient length, lets fillSpinState write one private coefficient set per state, runs both as
 * two jobs in a single runSliced call, and interleaves the results into the complex output.
 * Nothing is written to that wave until both jobs have succeeded.
 */
#include "drivers/functions/polarised.h"

#include "drivers/functions/coefficient_block.h"
#include "drivers/threads/kernel_costs.h"
#include "drivers/threads/thread_rule.h"
#include "drivers/functions/wave_checks.h"
#include "drivers/threads/worker_team.h"
#include "host/num_cpus.h"
#include "host/result_codes.h"
#include "kernels/memory/buffer.h"
#include "kernels/model/layer_model.h"

namespace {

namespace magnetic = tessan::magnetic_layout;

// Translates into the real-SLD layout for one spin state (sign +1 or -1). Block layers
// follow the ordinary layers in both layouts and map the same way.
void fillSpinState(const double* c, int64_t layers, int64_t groups, double sign, double* out) {
    namespace real = tessan::real_layout;
    out[real::kLayerCount] = static_cast<double>(layers);
    out[real::kScale] = c[magnetic::kScale];
    // With an SLD of 2.0 and a magnetic SLD of 0.5 the two states get 2.5 and 1.5.
    out[real::kSldFronting] = c[magnetic::kSldFronting] + sign * c[magnetic::kMsldFronting];
    out[real::kSldBacking] = c[magnetic::kSldBacking] + sign * c[magnetic::kMsldBacking];
    out[real::kBackground] = c[magnetic::kBackground];
    out[real::kRoughnessBacking] = c[magnetic::kRoughnessBacking];
    for (int64_t k = 1; k <= groups; ++k) {
        out[real::thickness(k)] = c[magnetic::thickness(k)];
        out[real::sld(k)] = c[magnetic::sld(k)] + sign * c[magnetic::msld(k)];
        // The magnetic layout has no such entry; its group holds the magnetic SLD instead.
        out[real::solvent(k)] = 0;
        out[real::roughness(k)] = c[magnetic::roughness(k)];
    }
}

}  // namespace

int Tessan_bmagAll(FitParamsAll* params) {
    using namespace tessan;
    if (const int code = checkWaves(params, TESSAN_WAVE_COMPLEX128); code != 0) return code;
    const int64_t points = WavePoints(params->yWave);
    if (points != WavePoints(params->xWave)) {
        return lengthMismatch(params);
    }

    const int64_t coefCount = WavePoints(params->coefWave);
    const double* coefs = static_cast<const double*>(WaveData(params->coefWave));
    int64_t layers = 0;
    MultilayerBlock block;
    if (!resolveBlock(coefs, coefCount, magnetic::kHeader, &layers, &block))
        return kBadCoefficientCount;
    // Ordinary and block layers together: 10 layers and a 2-layer block make 8 + 4 * 12 = 56
    // entries, hence 12 groups. resolveBlock has already made sure that the division is exact.
    const int64_t groups = (coefCount - magnetic::kHeader) / 4;

    Buffer<double> upCoefs, downCoefs, upResults, downResults;
    // The real header has 6 entries against 8 here and the groups are equally long, so 56 entries
    // become 54.
    if (!upCoefs.allocate(coefCount - 2) || !downCoefs.allocate(coefCount - 2) ||
        !upResults.allocate(points) || !downResults.allocate(points))
        return kOutOfMemory;
    fillSpinState(coefs, layers, groups, +1.0, upCoefs.data());
    fillSpinState(coefs, layers, groups, -1.0, downCoefs.data());

    const double* qValues = static_cast<const double*>(WaveData(params->xWave));
    const SlicedJob jobs[2] = {
        {TessanThreadWorker, WorkerArgs{points, block.mullayers, block.appendlayer, block.mulrep,
                                        upCoefs.data(), upResults.data(), qValues}},
        {TessanThreadWorker, WorkerArgs{points, block.mullayers, block.appendlayer, block.mulrep,
                                        downCoefs.data(), downResults.data(), qValues}},
    };
    // Both spin states share every processor, as many as their work keeps busy.
    const double work = 2 * estimatedNanoseconds(BatchKernel::Real, layers, block, points);
    // threadCount is not consulted here: only the work estimate and the processor count limit the
    // team.
    const int code = runSliced(jobs, 2, teamSize(NUM_CPUS, work), work);
    if (code != 0) return code;

    double* output = static_cast<double*>(WaveData(params->yWave));
    // Complex values are stored as pairs: point 3 goes to entries 6 (up) and 7 (down).
    for (int64_t j = 0; j < points; ++j) {
        output[2 * j] = upResults[j];
        output[2 * j + 1] = downResults[j];
    }
    WaveHandleModified(params->yWave);
    params->result = 0;
    return 0;
}
