// The all-at-once functions: a whole output wave of reflectivities in one call,
// spread over worker threads, optionally smeared by the instrument resolution.
#ifndef TESSAN_DRIVERS_ALL_AT_ONCE_H
#define TESSAN_DRIVERS_ALL_AT_ONCE_H

#include "drivers/functions/fit_params_all.h"

// Mode 0: real-SLD layout (TessanCalcAll); mode 1: absorbing layout (TessanCalc_ImagAll).
int TessanAllWrapper(FitParamsAll* params, int mode);

int TessanAll(FitParamsAll* params);
int Tessan_imagAll(FitParamsAll* params);
// Behaves exactly like TessanAll; not in the function table.
int smearedTessanAll(FitParamsAll* params);

#endif
