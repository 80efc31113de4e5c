/*
 * Copies coefficients, Q and resolution into waves, calls the plug-in by function name and copies
 * the curve out on success. An ordinary function has its waves made in the constructor and smears
 * through the widths in its Q wave. A spin pair goes through runSpinPair, which makes its waves on
 * demand, evaluates at quadrature nodes when smeared, and folds the result on the host.
 * computeModel and computeSpinPair wrap a single run in a temporary ModelCall. The waves and
 * buffers are overwritten by each run, which is why runs of one ModelCall must not overlap.
 */
#include "fit/evaluation/model_call.h"

#include <algorithm>
#include <stdexcept>

#include "kernels/model/layer_model.h"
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

// A smeared call's Q wave is twice as long, with all Q values first and then all widths: for 3
// points, entries 0 to 2 are Q and 3 to 5 the widths. The argument order is coefficients, output,
// Q.
ModelCall::Waves ModelCall::makeWaves() {
    Waves waves;
    waves.output = call_.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(points_));
    waves.q = call_.makeWave(TESSAN_WAVE_FLOAT64,
                             static_cast<int64_t>(smeared_ ? 2 * points_ : points_));
    waves.args = {standin::Arg::wave(coefWave_), standin::Arg::wave(waves.output),
                  standin::Arg::wave(waves.q)};
    return waves;
}

ModelCall::ModelCall(const standin::Plugin& plugin, const FitFunction& function,
                     size_t coefficients, size_t points, bool smeared, size_t spinUpPoints)
    : plugin_(plugin),
      call_(plugin),
      name_(function.name),
      coefficientCount_(coefficients),
      points_(points),
      smeared_(smeared),
      coefWave_(call_.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(coefficients))),
      spinPair_(function.spinPair),
      spinUpPoints_(spinUpPoints) {
    if (spinPair_) {
        // A pair's waves are made at its first call, once the nodes per point and
        // whether both curves share their Q are known.
        qModel_.resize(points);
        fwhm_.resize(points);
        return;
    }
    waves_ = makeWaves();
}

int ModelCall::run(const double* coefficients, const double* q, const double* columnFwhm,
                   const HostSide& side, double* model) {
    if (spinPair_) return runSpinPair(coefficients, q, columnFwhm, side, model);
    std::copy(coefficients, coefficients + coefficientCount_, doubles(coefWave_));
    const size_t n = points_;
    double* qValues = doubles(waves_.q);
    // The offset is added first, because the resolution below is taken at the shifted Q and not at
    // the measured one.
    for (size_t i = 0; i < n; ++i) qValues[i] = q[i] + side.qOffset;
    if (smeared_) {
        for (size_t i = 0; i < n; ++i) {
            qValues[n + i] =
                callResolution(side, qValues[i], columnFwhm != nullptr ? columnFwhm[i] : 0.0);
        }
    }
    const int code = call_.run(name_, waves_.args).code;
    // On a nonzero code, model is left untouched.
    if (code == 0) {
        const double* out = doubles(waves_.output);
        std::copy(out, out + n, model);
    }
    return code;
}

int ModelCall::runSpinPair(const double* coefficients, const double* q, const double* columnFwhm,
                           const HostSide& side, double* model) {
    double* coefs = doubles(coefWave_);
    std::copy(coefficients, coefficients + coefficientCount_, coefs);
    const size_t up = spinUpPoints_, down = points_ - spinUpPoints_;
    // Curves measured at the same Q with the same resolution need one call at those Q
    // only: each gives both spin states.
    const bool shared = up == down && std::equal(q, q + up, q + up) &&
                        (columnFwhm == nullptr || std::equal(columnFwhm, columnFwhm + up, columnFwhm + up));
    const size_t evaluated = shared ? up : points_;
    for (size_t i = 0; i < evaluated; ++i) qModel_[i] = q[i] + side.qOffset;
    // The quadrature order as the plug-in reads it: V_gausspoints truncated toward
    // zero, 17 when absent; a negative order fails as the plug-in's smearing does.
    int g = 1;
    if (smeared_) {
        double order = 17;
        plugin_.host().global("V_gausspoints", &order);
        // Written as a negated comparison so that NaN is refused too. The upper limit keeps the
        // cast to int in range.
        if (!(order >= 0) || order > 1e6) return 1;
        g = static_cast<int>(order);
        if (!rule_ || rule_->nodesPerPoint() != g) rule_ = std::make_unique<SmearingRule>(g);
    }
    // Shared and separate curves keep their own waves, so switching between them does not force
    // new ones. A slot is refilled only at its first use or when the nodes per point change, since
    // the wave lengths depend on that number.
    PairWaves& w = pairWaves_[shared ? 1 : 0];
    if (w.output == nullptr || w.nodesPerPoint != g) {
        const int64_t nodes = static_cast<int64_t>(evaluated) * g;
        w.output = call_.makeWave(TESSAN_WAVE_COMPLEX128, nodes);
        w.q = call_.makeWave(TESSAN_WAVE_FLOAT64, nodes);
        w.nodesPerPoint = g;
        w.args = {standin::Arg::wave(coefWave_), standin::Arg::wave(w.output), standin::Arg::wave(w.q)};
    }
    // Read before the wave's entry is set to 0 for a smeared call. The fold needs the stored
    // value, and the next run copies the full coefficients in again.
    const double background = coefs[magnetic_layout::kBackground];
    if (smeared_) {
        for (size_t i = 0; i < evaluated; ++i)
            fwhm_[i] = callResolution(side, qModel_[i], columnFwhm != nullptr ? columnFwhm[i] : 0.0);
        rule_->nodes(qModel_.data(), fwhm_.data(), evaluated, doubles(w.q));
        coefs[magnetic_layout::kBackground] = 0;
    } else {
        std::copy(qModel_.begin(), qModel_.begin() + static_cast<std::ptrdiff_t>(evaluated), doubles(w.q));
    }
    const int code = call_.run(name_, w.args).code;
    if (code != 0) return code;
    const double* out = doubles(w.output);  // (up, down) per node
    // Spin up from the real parts of the first curve's nodes, spin down from the
    // imaginary parts of the second's (the same nodes when shared).
    const double* downNodes = shared ? out : out + 2 * up * static_cast<size_t>(g);
    if (smeared_) {
        // The stride of 2 steps over the other spin state. Both folds add the background that was
        // withheld from the call, and the spin-down curve lands right after the spin-up points.
        rule_->fold(out, 2, up, background, model);
        rule_->fold(downNodes + 1, 2, down, background, model + up);
    } else {
        for (size_t i = 0; i < up; ++i) model[i] = out[2 * i];
        for (size_t i = 0; i < down; ++i) model[up + i] = downNodes[2 * i + 1];
    }
    return 0;
}

int computeModel(const standin::Plugin& plugin, const FitFunction& function,
                 const std::vector<double>& coefficients, const std::vector<double>& q,
                 const std::vector<double>& dqFwhm, const HostSide& side,
                 std::vector<double>* model) {
    const bool hasColumn = !dqFwhm.empty();
    if (hasColumn && dqFwhm.size() != q.size()) {
        throw std::invalid_argument("a resolution column needs one value per Q");
    }
    ModelCall call(plugin, function, coefficients.size(), q.size(),
                   callSmears(function, side, hasColumn));
    // The curve goes to a local vector first, so *model changes only on success.
    std::vector<double> values(q.size());
    const int code = call.run(coefficients.data(), q.data(), hasColumn ? dqFwhm.data() : nullptr,
                              side, values.data());
    if (code == 0) *model = std::move(values);
    return code;
}

int computeSpinPair(const standin::Plugin& plugin, const FitFunction& function,
                    const std::vector<double>& coefficients, const std::vector<double>& qUp,
                    const std::vector<double>& dqUp, const std::vector<double>& qDown,
                    const std::vector<double>& dqDown, const HostSide& side,
                    std::vector<double>* up, std::vector<double>* down) {
    // Smearing from the data needs a column for both curves. If only one is given, neither is
    // used, because the joined dq would not line up with the joined q.
    const bool hasColumn = !dqUp.empty() && !dqDown.empty();
    if ((!dqUp.empty() && dqUp.size() != qUp.size()) || (!dqDown.empty() && dqDown.size() != qDown.size())) {
        throw std::invalid_argument("a resolution column needs one value per Q");
    }
    std::vector<double> q = qUp, dq = dqUp;
    q.insert(q.end(), qDown.begin(), qDown.end());
    dq.insert(dq.end(), dqDown.begin(), dqDown.end());
    // The size of qUp is the split point: run treats everything before it as spin up and
    // everything after it as spin down, matching the order in which q was joined.
    ModelCall call(plugin, function, coefficients.size(), q.size(),
                   callSmears(function, side, hasColumn), qUp.size());
    std::vector<double> values(q.size());
    const int code = call.run(coefficients.data(), q.data(), hasColumn ? dq.data() : nullptr, side,
                              values.data());
    // Cuts the joined curve at the same split. Both outputs stay as they were when the call fails.
    if (code == 0) {
        up->assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(qUp.size()));
        down->assign(values.begin() + static_cast<std::ptrdiff_t>(qUp.size()), values.end());
    }
    return code;
}

}  // namespace tessan::fit
