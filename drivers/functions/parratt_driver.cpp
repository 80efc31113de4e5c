/*
 * Evaluates one value per Q for coefficients in the real layout, working throughout on copies. The
 * waves are checked and copied in, the coefficient length is validated, runSliced spreads the
 * work, and the finished output is stored back in one step. A failure before that store leaves the
 * output wave as it was.
 */
#include "drivers/functions/parratt_driver.h"

#include "drivers/functions/coefficient_block.h"
#include "drivers/threads/kernel_costs.h"
#include "drivers/threads/thread_rule.h"
#include "drivers/functions/wave_checks.h"
#include "drivers/threads/worker_team.h"
#include "host/num_cpus.h"
#include "host/result_codes.h"
#include "kernels/memory/buffer.h"
#include "kernels/model/layer_model.h"

int parrattReflectance(FitParamsAll* params) {
    using namespace tessan;
    if (const int code = checkWaves(params, TESSAN_WAVE_FLOAT64); code != 0) return code;
    const int64_t points = WavePoints(params->yWave);
    // Unlike TessanAllWrapper, this accepts no shorter Q wave and no appended resolutions: the
    // lengths must match exactly.
    if (points != WavePoints(params->xWave)) {
        return lengthMismatch(params);
    }

    // Private copies: the workers never touch the host's waves.
    const int64_t coefCount = WavePoints(params->coefWave);
    Buffer<double> coefs, qValues, output;
    if (!coefs.allocate(coefCount) || !qValues.allocate(points) || !output.allocate(points))
        return kOutOfMemory;
    // The first copy that fails stops the rest, and its code is returned as it is.
    int code = MDGetDPDataFromNumericWave(params->coefWave, coefs.data());
    if (code == 0) code = MDGetDPDataFromNumericWave(params->yWave, output.data());
    if (code == 0) code = MDGetDPDataFromNumericWave(params->xWave, qValues.data());
    if (code != 0) return code;

    // The block only decides which lengths are accepted; the recursion ignores it.
    int64_t layers = 0;
    MultilayerBlock block;
    if (!resolveBlock(coefs.data(), coefCount, real_layout::kHeader, &layers, &block))
        return kBadCoefficientCount;

    const SlicedJob job{realReflectanceThreadWorker,
                        WorkerArgs{points, block.mullayers, block.appendlayer, block.mulrep,
                                   coefs.data(), output.data(), qValues.data()}};
    // kNoBlock, because repeats add no work to this recursion. For 10 layers and 1000 points the
    // estimate is 11 * 1000 * 19.8 = 217800 ns, enough for at most 54 threads at 4000 ns each.
    const double work = estimatedNanoseconds(BatchKernel::Parratt, layers, kNoBlock, points);
    code = runSliced(&job, 1, teamSize(threadCount(coefs[0], points, NUM_CPUS), work), work);
    if (code != 0) return code;

    code = MDStoreDPDataInNumericWave(params->yWave, output.data());
    if (code != 0) return code;
    WaveHandleModified(params->yWave);
    params->result = 0;
    return 0;
}
