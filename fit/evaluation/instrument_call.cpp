/*
 * Turns measured angles into Q and a resolution width for every source line, sends them all
 * through one ModelCall, then folds the lines back into one value per angle. instrumentPoints
 * fills the arrays line by line, so angle i at line k sits at k * n + i, and InstrumentCall::run
 * reads the model back by the same index. The buffers are sized once for a fixed number of angles
 * and reused by every run. The caller settles whether the call smears, usually with
 * instrumentSmears, before the InstrumentCall is built.
 */
#include "fit/evaluation/instrument_call.h"

#include <cmath>

#include "kernels/model/layer_model.h"

namespace tessan::fit {

namespace {

// Each layout keeps its background at its own index. The return after the switch gives a value
// outside the listed cases a defined result, the real layout's index.
size_t backgroundIndex(CoefficientLayout layout) {
    switch (layout) {
        case CoefficientLayout::Real:
            return real_layout::kBackground;
        case CoefficientLayout::Absorbing:
            return absorbing_layout::kBackground;
        case CoefficientLayout::Magnetic:
            return magnetic_layout::kBackground;
    }
    return real_layout::kBackground;
}

// The side handed to the plug-in's call: Q and FWHM come from the instrument, so no Q
// offset and no constant resolution apply on top.
HostSide plainSide() { return HostSide{}; }

}  // namespace

bool instrumentSmears(const FitFunction& function, const Instrument& instrument, const HostSide& side,
                      bool hasDthetaColumn) {
    // A dTheta given smears even at 0, which a fit may vary away from: the waves must
    // hold widths.
    return function.smears && (!std::isnan(side.dTheta) || hasDthetaColumn || instrument.dLambdaOverLambda > 0);
}

void instrumentPoints(const Instrument& instrument, const HostSide& side, const double* theta,
                      const double* dthetaColumn, size_t n, double* q, double* fwhm) {
    for (size_t k = 0; k < instrument.lines.size(); ++k) {
        const double lambda = instrument.lines[k].wavelength;
        for (size_t i = 0; i < n; ++i) {
            const double angle = theta[i] + side.thetaOffset;
            // NaN marks dTheta as not set. A set dTheta wins over the column, and without either
            // the divergence is 0, which leaves the wavelength spread as the only source of width.
            const double divergence =
                !std::isnan(side.dTheta) ? side.dTheta : dthetaColumn != nullptr ? dthetaColumn[i] : 0.0;
            q[k * n + i] = qOfTheta(angle, lambda);
            fwhm[k * n + i] = instrumentResolution(angle, lambda, divergence, instrument.dLambdaOverLambda);
        }
    }
}

// ModelCall is told points times lines, so 100 angles at 2 lines make 200 model points. The sizes
// are fixed here, and every later run must bring exactly `points` angles.
InstrumentCall::InstrumentCall(const standin::Plugin& plugin, const FitFunction& function,
                               size_t coefficients, const Instrument& instrument, size_t points, bool smeared)
    : call_(plugin, function, coefficients, points * instrument.lines.size(), smeared),
      instrument_(instrument),
      points_(points),
      background_(backgroundIndex(function.layout)),
      q_(points * instrument.lines.size()),
      fwhm_(q_.size()),
      values_(q_.size()) {}

int InstrumentCall::run(const double* coefficients, const double* theta, const double* dthetaColumn,
                        const HostSide& side, double* model) {
    const size_t n = points_;
    instrumentPoints(instrument_, side, theta, dthetaColumn, n, q_.data(), fwhm_.data());
    // The widths are computed either way but passed only when the call smears. The side given here
    // is a plain one because thetaOffset and dTheta are already in q_ and fwhm_, and passing the
    // caller's side could apply its Q offset or resolution as well.
    const int code = call_.run(coefficients, q_.data(), call_.smeared() ? fwhm_.data() : nullptr,
                               plainSide(), values_.data());
    if (code != 0) return code;
    double totalWeight = 0;
    for (const WavelengthLine& line : instrument_.lines) totalWeight += line.weight;
    const double background = coefficients[background_];
    for (size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (size_t k = 0; k < instrument_.lines.size(); ++k) sum += instrument_.lines[k].weight * values_[k * n + i];
        const double fraction =
            footprintFraction(instrument_.footprint, theta[i] + side.thetaOffset, side.beamWidth, side.sampleLength);
        // With weights 2 and 1, line values 0.4 and 0.1, background 0.1 and fraction 0.5, the mean
        // is 0.9 / 3 = 0.3 and the result 0.5 * (0.3 - 0.1) + 0.1 = 0.2.
        model[i] = fraction * (sum / totalWeight - background) + background;
    }
    return 0;
}

int computeInstrumentModel(const standin::Plugin& plugin, const FitFunction& function,
                           const std::vector<double>& coefficients, const std::vector<double>& theta,
                           const std::vector<double>& dthetaColumn, const Instrument& instrument,
                           const HostSide& side, std::vector<double>* model) {
    const bool hasColumn = !dthetaColumn.empty();
    InstrumentCall call(plugin, function, coefficients.size(), instrument, theta.size(),
                        instrumentSmears(function, instrument, side, hasColumn));
    std::vector<double> values(theta.size());
    const int code = call.run(coefficients.data(), theta.data(), hasColumn ? dthetaColumn.data() : nullptr, side,
                              values.data());
    // The curve is built in a local vector, so a failed call leaves the caller's *model as it was.
    if (code == 0) *model = std::move(values);
    return code;
}

}  // namespace tessan::fit
