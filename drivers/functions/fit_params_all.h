// The record the host passes to an all-at-once function: the declared parameters
// (coefWave, yWave, xWave) in reverse order.
#ifndef TESSAN_DRIVERS_FIT_PARAMS_ALL_H
#define TESSAN_DRIVERS_FIT_PARAMS_ALL_H

#include "host/xop_support.h"

struct FitParamsAll {
    waveHndl xWave;     // Q values, 1/Angstrom (for smearing followed by their FWHM resolutions)
    waveHndl yWave;     // output, one value per point
    waveHndl coefWave;  // coefficients
    void* threadInfo;   // filled by the host; never read
    double result;      // NaN on argument errors, 0 on success, otherwise unchanged
};

#endif
