// The model of an angle scan as the instrument measures it. For every measured angle θ
// (degrees) and every line λ_k of the source (weight w_k):
//   θ' = θ + thetaOffset,  Q_k = 4π sin θ' / λ_k,
//   dQ_k (FWHM) from the divergence and the wavelength spread,
//     (dQ/Q)² = (dλ/λ)² + (dθ / tan θ')²  (dTheta, or the data's dtheta column),
//   R(θ) = F(θ') · (Σ_k w_k R(Q_k, dQ_k) / Σ_k w_k − b) + b,
// where F is the footprint fraction (fit/problem/instrument.h) and b the model's
// background as stored: the footprint scales what the sample reflects, not the
// background, which the plug-in adds after its smearing. Every line's points go to the
// plug-in in one call, smeared by the plug-in.
//
// Threads: as ModelCall (fit/evaluation/model_call.h): run() one call at a time per
// InstrumentCall, different InstrumentCalls at once.
#ifndef TESSAN_FIT_INSTRUMENT_CALL_H
#define TESSAN_FIT_INSTRUMENT_CALL_H

#include <cstddef>
#include <vector>

#include "fit/evaluation/model_call.h"
#include "fit/problem/instrument.h"

namespace tessan::fit {

// Whether an angle scan's call smears: the function can, and a divergence or a spread
// is there.
bool instrumentSmears(const FitFunction& function, const Instrument& instrument, const HostSide& side,
                      bool hasDthetaColumn);

// Q and FWHM resolution of every point at every line, line by line: q[k * n + i].
// dthetaColumn (degrees, FWHM) may be null; side.dTheta, when set, replaces it.
void instrumentPoints(const Instrument& instrument, const HostSide& side, const double* theta,
                      const double* dthetaColumn, size_t n, double* q, double* fwhm);

class InstrumentCall {
public:
    InstrumentCall(const standin::Plugin& plugin, const FitFunction& function, size_t coefficients,
                   const Instrument& instrument, size_t points, bool smeared);

    // The model at every measured angle (theta, degrees; dthetaColumn may be null).
    // Returns 0 or the plug-in's first nonzero result code.
    int run(const double* coefficients, const double* theta, const double* dthetaColumn,
            const HostSide& side, double* model);

private:
    ModelCall call_;
    Instrument instrument_;
    size_t points_;
    size_t background_;  // index of the background in the coefficient wave
    std::vector<double> q_, fwhm_, values_;
};

// The model of an angle scan in one call, for a report or a single curve.
int computeInstrumentModel(const standin::Plugin& plugin, const FitFunction& function,
                           const std::vector<double>& coefficients, const std::vector<double>& theta,
                           const std::vector<double>& dthetaColumn, const Instrument& instrument,
                           const HostSide& side, std::vector<double>* model);

}  // namespace tessan::fit

#endif
