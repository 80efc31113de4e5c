// The argument checks every all-at-once function starts with.
#ifndef TESSAN_DRIVERS_WAVE_CHECKS_H
#define TESSAN_DRIVERS_WAVE_CHECKS_H

#include "drivers/functions/fit_params_all.h"

namespace tessan {

// 10002 when a wave is missing and 10006 when one has the wrong type (coefficients
// and Q double real, output of `outputType`), tested in the order coefficients,
// output, Q; `result` becomes NaN. 0 when all three are usable.
int checkWaves(FitParamsAll* params, int outputType);

// 10005 with `result` NaN.
int lengthMismatch(FitParamsAll* params);

}  // namespace tessan

#endif
