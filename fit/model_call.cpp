#include "fit/model_call.h"

#include <algorithm>
#include <stdexcept>

#include "standin/wave.h"

namespace tessan::fit {

namespace {

// The stand-in host's storage of a double-precision real wave, as a host hands a wave's
// data to its own fitting.
double* doubles(TessanWaveHandle wave) { return static_cast<double*>(wave->data()); }

}  // namespace

bool callSmears(const FitFunction& function, const HostSide& side, bool hasColumn) {
    return function.smears && (side.hasConstantResolution() || hasColumn);
}

ModelCall::ModelCall(standin::Host& host, const standin::Plugin& plugin,
                     const FitFunction& function, size_t coefficients, size_t points,
                     bool smeared)
    : plugin_(plugin),
      name_(function.name),
      coefficientCount_(coefficients),
      points_(points),
      smeared_(smeared),
      coefWave_(host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(coefficients))),
      outputWave_(host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(points))),
      qWave_(host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(smeared ? 2 * points : points))),
      args_{standin::Arg::wave(coefWave_), standin::Arg::wave(outputWave_),
            standin::Arg::wave(qWave_)} {}

int ModelCall::run(const double* coefficients, const double* q, const double* columnFwhm,
                   const HostSide& side, double* model) {
    std::copy(coefficients, coefficients + coefficientCount_, doubles(coefWave_));
    double* qValues = doubles(qWave_);
    for (size_t i = 0; i < points_; ++i) qValues[i] = q[i] + side.qOffset;
    if (smeared_) {
        for (size_t i = 0; i < points_; ++i) {
            qValues[points_ + i] =
                callResolution(side, qValues[i], columnFwhm != nullptr ? columnFwhm[i] : 0.0);
        }
    }
    const int code = plugin_.call(name_, args_).code;
    if (code == 0) {
        const double* out = doubles(outputWave_);
        std::copy(out, out + points_, model);
    }
    return code;
}

int computeModel(standin::Host& host, const standin::Plugin& plugin, const FitFunction& function,
                 const std::vector<double>& coefficients, const std::vector<double>& q,
                 const std::vector<double>& dqFwhm, const HostSide& side,
                 std::vector<double>* model) {
    const bool hasColumn = !dqFwhm.empty();
    if (hasColumn && dqFwhm.size() != q.size()) {
        throw std::invalid_argument("a resolution column needs one value per Q");
    }
    ModelCall call(host, plugin, function, coefficients.size(), q.size(),
                   callSmears(function, side, hasColumn));
    std::vector<double> values(q.size());
    const int code = call.run(coefficients.data(), q.data(), hasColumn ? dqFwhm.data() : nullptr,
                              side, values.data());
    if (code == 0) *model = std::move(values);
    return code;
}

}  // namespace tessan::fit
