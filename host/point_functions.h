// The point functions: the reflectivity at one Q, for curve fitting.
#ifndef TESSAN_HOST_POINT_FUNCTIONS_H
#define TESSAN_HOST_POINT_FUNCTIONS_H

#include "host/xop_support.h"

// The record the host passes: declared parameters (coefWave, x) in reverse order.
struct FitParams {
    double x;           // momentum transfer Q, 1/Angstrom
    waveHndl coefWave;  // coefficient wave; may be null
    void* threadInfo;   // filled by the host; never read
    double result;      // receives the reflectivity
};

// Real-SLD layout.
int Tessan(FitParams* params);
// Absorbing layout.
int Tessan_imag(FitParams* params);

#endif
