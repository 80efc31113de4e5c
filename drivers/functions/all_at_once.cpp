#include "drivers/functions/all_at_once.h"

#include "drivers/functions/coefficient_block.h"
#include "drivers/threads/kernel_costs.h"
#include "drivers/smearing/smearing.h"
#include "drivers/threads/thread_rule.h"
#include "drivers/functions/wave_checks.h"
#include "drivers/threads/worker_team.h"
#include "host/num_cpus.h"
#include "host/result_codes.h"
#include "kernels/memory/buffer.h"
#include "kernels/model/layer_model.h"

namespace {

struct Model {
    int64_t header;
    int backgroundIndex;
    WorkerEntry entry;
    tessan::BatchKernel kernel;
};

const Model kModels[2] = {
    {tessan::real_layout::kHeader, tessan::real_layout::kBackground, TessanThreadWorker,
     tessan::BatchKernel::Real},
    {tessan::absorbing_layout::kHeader, tessan::absorbing_layout::kBackground,
     TessanImagThreadWorker, tessan::BatchKernel::Absorbing},
};

}  // namespace

int TessanAllWrapper(FitParamsAll* params, int mode) {
    using namespace tessan;
    const Model& model = kModels[mode == 1 ? 1 : 0];

    if (igorVersion < kThreadSafeHostVersion && !RunningInMainThread()) return kNotFromThisThread;
    if (const int code = checkWaves(params, TESSAN_WAVE_FLOAT64); code != 0) return code;

    const int64_t coefCount = WavePoints(params->coefWave);
    const int64_t outputs = WavePoints(params->yWave);
    const int64_t qCount = WavePoints(params->xWave);
    bool smearing = false;
    int32_t gaussPoints = 17;
    int64_t points = 0;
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
    if (!resolveBlock(coefs, coefCount, model.header, &layers, &block)) return kBadCoefficientCount;
    const double background = coefs[model.backgroundIndex];
    const double storedLayerCount = coefs[0];  // the thread rule takes it untruncated

    const double* qValues = static_cast<const double*>(WaveData(params->xWave));
    double* output = static_cast<double*>(WaveData(params->yWave));
    SmearingPlan plan;
    if (smearing) {
        if (prepareSmearing(qValues, outputs, gaussPoints, coefs, coefCount,
                            model.backgroundIndex, &plan) != 0)
            return kOutOfMemory;
        points = plan.nodes.size();
        coefs = plan.coefs.data();
        qValues = plan.nodes.data();
    }

    const double work = estimatedNanoseconds(model.kernel, layers, block, points);
    const int64_t threads = teamSize(threadCount(storedLayerCount, points, NUM_CPUS), work);
    // A kernel writes only when it succeeds, but the chunks of a spread call finish
    // independently: they compute into a private array, so that a failed chunk leaves
    // the output wave as it was.
    Buffer<double> staged;
    double* results = output;
    if (smearing) {
        results = plan.values.data();
    } else if (threads > 1) {
        if (!staged.allocate(points)) return kOutOfMemory;
        results = staged.data();
    }

    SlicedJob job{model.entry, WorkerArgs{points, block.mullayers, block.appendlayer,
                                          block.mulrep, coefs, results, qValues}};
    const int code = runSliced(&job, 1, threads, work);
    if (code != 0) return code;

    if (smearing) foldSmearing(plan, background, output);
    for (int64_t i = 0; i < staged.size(); ++i) output[i] = staged[i];
    WaveHandleModified(params->yWave);
    params->result = 0;
    return 0;
}

int TessanAll(FitParamsAll* params) { return TessanAllWrapper(params, 0); }

int Tessan_imagAll(FitParamsAll* params) { return TessanAllWrapper(params, 1); }

int smearedTessanAll(FitParamsAll* params) { return TessanAllWrapper(params, 0); }
