// The real part of the Parratt reflection amplitude for every Q of a wave.
#ifndef TESSAN_DRIVERS_PARRATT_DRIVER_H
#define TESSAN_DRIVERS_PARRATT_DRIVER_H

#include "drivers/functions/fit_params_all.h"

int parrattReflectance(FitParamsAll* params);

#endif
