/*
 * Rejects unusable argument waves and sets the record's result to NaN, so that a caller need only
 * return the code.
 */
#include "drivers/functions/wave_checks.h"

#include "host/result_codes.h"

namespace tessan {

int checkWaves(FitParamsAll* params, int outputType) {
    // Comes first because the type test below needs all three handles to be present.
    if (params->coefWave == nullptr || params->yWave == nullptr || params->xWave == nullptr) {
        SetNaN64(&params->result);
        return kNullWave;
    }
    if (WaveType(params->coefWave) != TESSAN_WAVE_FLOAT64 ||
        WaveType(params->yWave) != outputType || WaveType(params->xWave) != TESSAN_WAVE_FLOAT64) {
        SetNaN64(&params->result);
        return kWrongWaveType;
    }
    return 0;
}

int lengthMismatch(FitParamsAll* params) {
    SetNaN64(&params->result);
    return kWaveLengthMismatch;
}

}  // namespace tessan
