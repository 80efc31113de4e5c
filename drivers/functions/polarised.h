// Polarised neutrons: the spin-up and spin-down reflectivities of a film whose layers
// carry a magnetic SLD, returned as the real and imaginary parts of a complex wave.
#ifndef TESSAN_DRIVERS_POLARISED_H
#define TESSAN_DRIVERS_POLARISED_H

#include "drivers/functions/fit_params_all.h"

int Tessan_bmagAll(FitParamsAll* params);

#endif
