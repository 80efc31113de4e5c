// The model curve of one measurement through the stand-in host's ordinary call path,
// exactly as the host's own fitting evaluates a model function: coefficients and Q
// into waves, one call, reflectivities out of the output wave.
#ifndef TESSAN_FIT_MODEL_CALL_H
#define TESSAN_FIT_MODEL_CALL_H

#include <cstddef>
#include <string>
#include <vector>

#include "fit/fit_function.h"
#include "fit/host_side.h"
#include "host/xop_abi.h"
#include "standin/standin_host.h"

namespace tessan::fit {

// Whether a call of `function` smears: the function can, and there is a resolution,
// constant or from the data.
bool callSmears(const FitFunction& function, const HostSide& side, bool hasColumn);

// The three waves of one function's calls for a fixed number of coefficients and
// points, made once and reused for every evaluation, so that a fit of any length
// keeps its memory.
//
// Threads: made on any thread (the host's wave creation is locked). run() may be called
// on any thread, one call at a time per ModelCall; different ModelCalls run at once.
class ModelCall {
public:
    ModelCall(standin::Host& host, const standin::Plugin& plugin, const FitFunction& function,
              size_t coefficients, size_t points, bool smeared);
    ModelCall(const ModelCall&) = delete;
    ModelCall& operator=(const ModelCall&) = delete;

    // Evaluates the model at q[i] + side.qOffset for every point, with the resolution
    // of callResolution (columnFwhm may be null when the side gives a constant or the
    // call does not smear). Returns the plug-in's result code; on 0, model holds one
    // reflectivity per point. The pointers are read or written during the call only.
    int run(const double* coefficients, const double* q, const double* columnFwhm,
            const HostSide& side, double* model);

    bool smeared() const { return smeared_; }

private:
    const standin::Plugin& plugin_;
    std::string name_;
    size_t coefficientCount_;
    size_t points_;
    bool smeared_;
    TessanWaveHandle coefWave_;
    TessanWaveHandle outputWave_;
    TessanWaveHandle qWave_;
    std::vector<standin::Arg> args_;
};

// The model of one measurement in one go, for a report or a single curve: Q measured,
// dqFwhm the data's resolution column (FWHM, may be empty). Returns the plug-in's code;
// on 0, *model holds one value per Q.
int computeModel(standin::Host& host, const standin::Plugin& plugin, const FitFunction& function,
                 const std::vector<double>& coefficients, const std::vector<double>& q,
                 const std::vector<double>& dqFwhm, const HostSide& side,
                 std::vector<double>* model);

}  // namespace tessan::fit

#endif
