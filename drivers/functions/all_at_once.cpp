/*
 * Computes the reflectivity wave for either coefficient layout, with the length of the Q wave
 * deciding between a plain, a short and a smeared call. TessanAllWrapper checks the waves, settles
 * the block, prepares a SmearingPlan if needed, sizes the team and passes one job to runSliced.
 * The workers read coefficients and Q straight from the host's waves, except that smearing uses
 * the plan's copy of the coefficients. The host is told of the change only after success.
 */
#include "drivers/functions/all_at_once.h"

#include "drivers/functions/coefficient_block.h"
#include "drivers/threads/kernel_costs.h"
#include "drivers/smearing/smearing.h"
#include "drivers/threads/thread_rule.h"
#include "drivers/functions/wave_checks.h"
#include "drivers/threads/worker_team.h"
#include "host/num_cpus.h"
#include "host/result_codes.h"
#include "kernels/batch/batch.h"
#include "kernels/memory/buffer.h"
#include "kernels/model/layer_model.h"

namespace {

// What differs between the two layouts. `entry` and `function` must belong to the same kernel,
// since a plain call runs the one and smearing the other.
struct Model {
    int64_t header;
    int backgroundIndex;
    WorkerEntry entry;
    tessan::BatchKernelFunction function;
    tessan::BatchKernel kernel;
};

const Model kModels[2] = {
    {tessan::real_layout::kHeader, tessan::real_layout::kBackground, TessanThreadWorker,
     TessanCalcAll, tessan::BatchKernel::Real},
    {tessan::absorbing_layout::kHeader, tessan::absorbing_layout::kBackground,
     TessanImagThreadWorker, TessanCalc_ImagAll, tessan::BatchKernel::Absorbing},
};

}  // namespace

int TessanAllWrapper(FitParamsAll* params, int mode) {
    using namespace tessan;
    // Any mode other than 1 selects the real layout.
    const Model& model = kModels[mode == 1 ? 1 : 0];

    if (igorVersion < kThreadSafeHostVersion && !RunningInMainThread()) return kNotFromThisThread;
    if (const int code = checkWaves(params, TESSAN_WAVE_FLOAT64); code != 0) return code;

    const int64_t coefCount = WavePoints(params->coefWave);
    const int64_t outputs = WavePoints(params->yWave);
    const int64_t qCount = WavePoints(params->xWave);
    bool smearing = false;
    int32_t gaussPoints = 17;
    int64_t points = 0;
    // With 100 outputs, 100 Q values give a plain call, 200 a smeared one (Q, then FWHM), 60 ask
    // for only the first 60 outputs, and 150 are refused. Equality is tested first, so two empty
    // waves count as plain.
    if (qCount == outputs) {
        points = outputs;
    } else if (qCount == 2 * outputs) {
        smearing = true;
        gaussPoints = readGaussPoints();
    } else if (qCount < outputs) {
        points = qCount;
    } else {
        return lengthMismatch(params);
    }

    const double* coefs = static_cast<const double*>(WaveData(params->coefWave));
    int64_t layers = 0;
    MultilayerBlock block;
    // Past this check the coefficient length is known to fit, which the read of coefs[0] and the
    // kernels rely on.
    if (!resolveBlock(coefs, coefCount, model.header, &layers, &block)) return kBadCoefficientCount;
    const double storedLayerCount = coefs[0];  // the thread rule takes it untruncated

    const double* qValues = static_cast<const double*>(WaveData(params->xWave));
    double* output = static_cast<double*>(WaveData(params->yWave));
    // Must outlive runSliced: the smeared workers reach the plan, and its results array, through
    // pointers in the record.
    SmearingPlan plan;
    if (smearing && prepareSmearing(outputs, gaussPoints, coefs, coefCount, model.backgroundIndex,
                                    model.function, &plan) != 0)
        return kOutOfMemory;
    // Kernel work in Q values: a smeared point is computed on its nodes.
    const int64_t kernelPoints = smearing ? outputs * plan.nodesPerPoint : points;

    const double work = estimatedNanoseconds(model.kernel, layers, block, kernelPoints);
    const int64_t threads = teamSize(threadCount(storedLayerCount, kernelPoints, NUM_CPUS), work);
    // A kernel writes only when it succeeds, but the blocks of a smeared call finish
    // independently: they compute into the plan's private array, so that a failed
    // block leaves the output wave as it was. An unsmeared call cut into chunks is
    // staged the same way by the team.
    double* results = smearing ? plan.results.data() : output;

    const WorkerArgs whole{smearing ? outputs : points, block.mullayers, block.appendlayer,
                           block.mulrep, coefs, results, qValues, smearing ? &plan : nullptr};
    const SlicedJob job{smearing ? smearedThreadWorker : model.entry, whole,
                        smearing ? plan.nodesPerPoint : 1, !smearing};
    const int code = runSliced(&job, 1, threads, work);
    if (code != 0) return code;

    if (smearing) {
        // Reached only when runSliced reported success for the whole call.
        for (int64_t j = 0; j < outputs; ++j) output[j] = plan.results[j];
    }
    WaveHandleModified(params->yWave);
    params->result = 0;
    return 0;
}

int TessanAll(FitParamsAll* params) { return TessanAllWrapper(params, 0); }

int Tessan_imagAll(FitParamsAll* params) { return TessanAllWrapper(params, 1); }

int smearedTessanAll(FitParamsAll* params) { return TessanAllWrapper(params, 0); }
