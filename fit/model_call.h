// The model curve of one measurement through the stand-in host's ordinary call path,
// exactly as the host's own fitting evaluates a model function: coefficients and Q
// into waves, a call, reflectivities out of the output wave.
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

// The most points per call for which the plug-in computes a call on the calling thread
// alone (its rule: fewer values than about 641 n^-0.73547 + 3.382 for n layers, each
// point `gaussPoints` values when smeared); at least 1. When a host's own threads
// already evaluate models concurrently, one per processor, the plug-in's threads
// would only compete with them.
size_t pointsPerSingleThreadCall(double layerEntry, bool smeared, int gaussPoints);

// The waves of one function's calls for a fixed number of coefficients and points,
// made once and reused for every evaluation, so that a fit of any length keeps its
// memory. The points go to the plug-in in calls of at most `pointsPerCall` points (0:
// all in one call); as every Q is computed on its own, the values do not depend on
// the cut.
//
// Threads: made on any thread (the host's wave creation is locked). run() may be called
// on any thread, one call at a time per ModelCall; different ModelCalls run at once.
class ModelCall {
public:
    ModelCall(standin::Host& host, const standin::Plugin& plugin, const FitFunction& function,
              size_t coefficients, size_t points, bool smeared, size_t pointsPerCall = 0);
    ModelCall(const ModelCall&) = delete;
    ModelCall& operator=(const ModelCall&) = delete;

    // Evaluates the model at q[i] + side.qOffset for every point, with the resolution
    // of callResolution (columnFwhm may be null when the side gives a constant or the
    // call does not smear). Returns 0, or the plug-in's first nonzero result code; on
    // 0, model holds one reflectivity per point. The pointers are used during the call
    // only.
    int run(const double* coefficients, const double* q, const double* columnFwhm,
            const HostSide& side, double* model);

    bool smeared() const { return smeared_; }

private:
    // The output and Q waves of calls of one length.
    struct Waves {
        size_t points = 0;
        TessanWaveHandle output = nullptr;
        TessanWaveHandle q = nullptr;
        std::vector<standin::Arg> args;
    };
    Waves makeWaves(standin::Host& host, size_t points) const;
    int call(Waves& waves, const double* q, const double* columnFwhm, const HostSide& side,
             double* model);

    const standin::Plugin& plugin_;
    std::string name_;
    size_t coefficientCount_;
    size_t points_;
    bool smeared_;
    size_t perCall_;
    TessanWaveHandle coefWave_;
    Waves whole_;      // calls of perCall_ points
    Waves remainder_;  // the last, shorter call, if any
};

// The model of one measurement in one call, for a report or a single curve: Q measured,
// dqFwhm the data's resolution column (FWHM, may be empty). Returns the plug-in's code;
// on 0, *model holds one value per Q.
int computeModel(standin::Host& host, const standin::Plugin& plugin, const FitFunction& function,
                 const std::vector<double>& coefficients, const std::vector<double>& q,
                 const std::vector<double>& dqFwhm, const HostSide& side,
                 std::vector<double>* model);

}  // namespace tessan::fit

#endif
