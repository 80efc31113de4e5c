// The model curve of one measurement through the stand-in host's ordinary call path,
// exactly as the host's own fitting evaluates a model function: coefficients and Q
// into waves, a call, reflectivities out of the output wave.
#ifndef TESSAN_FIT_MODEL_CALL_H
#define TESSAN_FIT_MODEL_CALL_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fit/problem/fit_function.h"
#include "fit/problem/host_side.h"
#include "fit/evaluation/host_smearing.h"
#include "host/xop_abi.h"
#include "standin/call.h"
#include "standin/standin_host.h"

namespace tessan::fit {

// Whether a call of `function` smears: the function can, and there is a resolution,
// constant or from the data.
bool callSmears(const FitFunction& function, const HostSide& side, bool hasColumn);

// The waves of one function's calls for a fixed number of coefficients and points,
// made once and reused for every evaluation, so that a fit of any length keeps its
// memory; they belong to a host call of the ModelCall's own (standin/call.h) and are
// released with it, so that a program running many fits does not collect them. All
// points go to the plug-in in one call: the plug-in sizes its thread team by the
// call's work, so a call from a host thread that already shares the processors with
// others stays on that thread.
//
// A spin pair (Tessan_bmagAll) takes the points of both curves, the first
// `spinUpPoints` the spin-up curve's and the rest the spin-down curve's, always in one
// call; the function has no smearing of its own, so a smeared pair is called on the
// quadrature nodes of V_gausspoints (default 17) with background 0 and folded here with
// the plug-in's rule (fit/evaluation/host_smearing.h), the background added as stored, as the
// plug-in's smearing adds it. Curves at the same Q with the same resolution are
// computed at those Q once: each node gives both spin states.
//
// Threads: made on any thread. run() may be called on any thread, one call at a time
// per ModelCall; different ModelCalls run at once. The plug-in must outlive it.
class ModelCall {
public:
    ModelCall(const standin::Plugin& plugin, const FitFunction& function, size_t coefficients,
              size_t points, bool smeared, size_t spinUpPoints = 0);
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
    // The output and Q waves of the call.
    struct Waves {
        TessanWaveHandle output = nullptr;
        TessanWaveHandle q = nullptr;
        std::vector<standin::Arg> args;
    };
    Waves makeWaves();
    int runSpinPair(const double* coefficients, const double* q, const double* columnFwhm,
                    const HostSide& side, double* model);

    const standin::Plugin& plugin_;
    standin::Call call_;
    std::string name_;
    size_t coefficientCount_;
    size_t points_;
    bool smeared_;
    TessanWaveHandle coefWave_;
    Waves waves_;
    // Spin pairs: the split, the rule of the last G used, and the waves for curves at
    // different Q ([0], every point) and at the same Q ([1], one curve's points).
    struct PairWaves {
        TessanWaveHandle output = nullptr;
        TessanWaveHandle q = nullptr;
        int nodesPerPoint = 0;
        std::vector<standin::Arg> args;
    };
    bool spinPair_ = false;
    size_t spinUpPoints_ = 0;
    std::unique_ptr<SmearingRule> rule_;
    std::vector<double> qModel_, fwhm_;
    PairWaves pairWaves_[2];
};

// The model of one measurement in one call, for a report or a single curve: Q measured,
// dqFwhm the data's resolution column (FWHM, may be empty). Returns the plug-in's code;
// on 0, *model holds one value per Q.
int computeModel(const standin::Plugin& plugin, const FitFunction& function,
                 const std::vector<double>& coefficients, const std::vector<double>& q,
                 const std::vector<double>& dqFwhm, const HostSide& side,
                 std::vector<double>* model);

// Both curves of a spin pair in one go: spin up at qUp, spin down at qDown (measured Q,
// FWHM columns that may be empty).
int computeSpinPair(const standin::Plugin& plugin, const FitFunction& function,
                    const std::vector<double>& coefficients, const std::vector<double>& qUp,
                    const std::vector<double>& dqUp, const std::vector<double>& qDown,
                    const std::vector<double>& dqDown, const HostSide& side,
                    std::vector<double>* up, std::vector<double>* down);

}  // namespace tessan::fit

#endif
