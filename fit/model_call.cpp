#include "fit/model_call.h"

#include <algorithm>
#include <stdexcept>

#include "kernels/layer_model.h"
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
                     bool smeared, size_t spinUpPoints)
    : host_(host),
      plugin_(plugin),
      name_(function.name),
      coefficientCount_(coefficients),
      points_(points),
      smeared_(smeared),
      coefWave_(host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(coefficients))),
      spinUpPoints_(spinUpPoints) {
    if (function.spinPair) {
        // The node waves of a smeared pair are made at the first call, once G is known.
        if (!smeared) {
            outputWave_ = host.makeWave(TESSAN_WAVE_COMPLEX128, static_cast<int64_t>(points));
            qWave_ = host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(points));
        }
        qModel_.resize(points);
        fwhm_.resize(points);
    } else {
        outputWave_ = host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(points));
        qWave_ = host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(smeared ? 2 * points : points));
    }
    spinPair_ = function.spinPair;
    args_ = {standin::Arg::wave(coefWave_), standin::Arg::wave(outputWave_), standin::Arg::wave(qWave_)};
}

int ModelCall::runSpinPair(const double* coefficients, const double* q, const double* columnFwhm,
                           const HostSide& side, double* model) {
    double* coefs = doubles(coefWave_);
    std::copy(coefficients, coefficients + coefficientCount_, coefs);
    const size_t up = spinUpPoints_, down = points_ - spinUpPoints_;
    for (size_t i = 0; i < points_; ++i) qModel_[i] = q[i] + side.qOffset;
    if (!smeared_) {
        std::copy(qModel_.begin(), qModel_.end(), doubles(qWave_));
        const int code = plugin_.call(name_, args_).code;
        if (code != 0) return code;
        const double* out = doubles(outputWave_);  // (up, down) per Q
        for (size_t i = 0; i < up; ++i) model[i] = out[2 * i];
        for (size_t i = up; i < points_; ++i) model[i] = out[2 * i + 1];
        return 0;
    }
    // The quadrature order as the plug-in reads it: V_gausspoints truncated toward
    // zero, 17 when absent; a negative order fails as the plug-in's smearing does.
    double order = 17;
    host_.global("V_gausspoints", &order);
    if (!(order >= 0) || order > 1e6) return 1;
    const int g = static_cast<int>(order);
    if (!rule_ || rule_->nodesPerPoint() != g) {
        rule_ = std::make_unique<SmearingRule>(g);
        const int64_t nodes = static_cast<int64_t>(points_) * g;
        outputWave_ = host_.makeWave(TESSAN_WAVE_COMPLEX128, nodes);
        qWave_ = host_.makeWave(TESSAN_WAVE_FLOAT64, nodes);
        args_ = {standin::Arg::wave(coefWave_), standin::Arg::wave(outputWave_), standin::Arg::wave(qWave_)};
    }
    for (size_t i = 0; i < points_; ++i)
        fwhm_[i] = callResolution(side, qModel_[i], columnFwhm != nullptr ? columnFwhm[i] : 0.0);
    rule_->nodes(qModel_.data(), fwhm_.data(), points_, doubles(qWave_));
    const double background = coefs[magnetic_layout::kBackground];
    coefs[magnetic_layout::kBackground] = 0;
    const int code = plugin_.call(name_, args_).code;
    if (code != 0) return code;
    const double* out = doubles(outputWave_);
    const size_t stride = static_cast<size_t>(g) * 2;
    rule_->fold(out, 2, up, background, model);
    rule_->fold(out + up * stride + 1, 2, down, background, model + up);
    return 0;
}

int ModelCall::run(const double* coefficients, const double* q, const double* columnFwhm,
                   const HostSide& side, double* model) {
    if (spinPair_) return runSpinPair(coefficients, q, columnFwhm, side, model);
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

int computeSpinPair(standin::Host& host, const standin::Plugin& plugin, const FitFunction& function,
                    const std::vector<double>& coefficients, const std::vector<double>& qUp,
                    const std::vector<double>& dqUp, const std::vector<double>& qDown,
                    const std::vector<double>& dqDown, const HostSide& side,
                    std::vector<double>* up, std::vector<double>* down) {
    const bool hasColumn = !dqUp.empty() && !dqDown.empty();
    if ((!dqUp.empty() && dqUp.size() != qUp.size()) || (!dqDown.empty() && dqDown.size() != qDown.size())) {
        throw std::invalid_argument("a resolution column needs one value per Q");
    }
    std::vector<double> q = qUp, dq = dqUp;
    q.insert(q.end(), qDown.begin(), qDown.end());
    dq.insert(dq.end(), dqDown.begin(), dqDown.end());
    ModelCall call(host, plugin, function, coefficients.size(), q.size(),
                   callSmears(function, side, hasColumn), qUp.size());
    std::vector<double> values(q.size());
    const int code = call.run(coefficients.data(), q.data(), hasColumn ? dq.data() : nullptr, side,
                              values.data());
    if (code == 0) {
        up->assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(qUp.size()));
        down->assign(values.begin() + static_cast<std::ptrdiff_t>(qUp.size()), values.end());
    }
    return code;
}

}  // namespace tessan::fit
