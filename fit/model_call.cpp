/*
 * Evaluates a model function by filling reusable host waves and calling the plug-in, cutting a
 * long curve into shorter calls when asked. The constructor makes the waves; run() writes the
 * coefficients once, then passes slices of the points to call(), which fills in Q and resolution
 * and copies the results out. Because the calls share the coefficient wave and reuse their
 * buffers, runs of one ModelCall must not overlap.
 */
#include "fit/model_call.h"

#include <algorithm>
#include <stdexcept>

#include "drivers/thread_rule.h"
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

size_t pointsPerSingleThreadCall(double layerEntry, bool smeared, int gaussPoints) {
    const int64_t valuesPerPoint = smeared ? std::max(gaussPoints, 1) : 1;
    // Two processors stand for any number: the rule answers 1 or all of them.
    auto alone = [&](size_t points) {
        return threadCount(layerEntry, static_cast<int64_t>(points) * valuesPerPoint, 2) == 1;
    };
    if (!alone(1)) return 1;
    size_t low = 1, high = 2;  // alone(low) holds, alone(high) is to be found out
    // Doubling brackets the limit and bisection closes in on it, which relies on the rule not
    // going back to one thread at larger sizes. If the limit is 11 points, doubling ends with low
    // 8 and high 16; then 12 fails, 10 and 11 hold, and 11 is returned.
    while (alone(high)) {
        low = high;
        high *= 2;
        if (high > (size_t(1) << 40)) return low;  // no layers: every call stays
    }
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        (alone(middle) ? low : high) = middle;
    }
    return low;
}

ModelCall::Waves ModelCall::makeWaves(standin::Host& host, size_t points) const {
    Waves waves;
    waves.points = points;
    waves.output = host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(points));
    // A smeared call takes Q in the first half of this wave and the resolutions in the second,
    // hence twice the length.
    waves.q = host.makeWave(TESSAN_WAVE_FLOAT64,
                            static_cast<int64_t>(smeared_ ? 2 * points : points));
    waves.args = {standin::Arg::wave(coefWave_), standin::Arg::wave(waves.output),
                  standin::Arg::wave(waves.q)};
    return waves;
}

ModelCall::ModelCall(standin::Host& host, const standin::Plugin& plugin,
                     const FitFunction& function, size_t coefficients, size_t points,
                     bool smeared, size_t pointsPerCall)
    : plugin_(plugin),
      name_(function.name),
      coefficientCount_(coefficients),
      points_(points),
      smeared_(smeared),
      perCall_(pointsPerCall == 0 || pointsPerCall > points ? points : pointsPerCall),
      coefWave_(host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(coefficients))) {
    whole_ = makeWaves(host, perCall_);
    // 1000 points at 300 per call leave 100 for a last call, which needs its own waves because
    // call() takes its count from them.
    if (perCall_ > 0 && points_ % perCall_ != 0) remainder_ = makeWaves(host, points_ % perCall_);
}

int ModelCall::call(Waves& waves, const double* q, const double* columnFwhm,
                    const HostSide& side, double* model) {
    const size_t n = waves.points;
    double* qValues = doubles(waves.q);
    for (size_t i = 0; i < n; ++i) qValues[i] = q[i] + side.qOffset;
    if (smeared_) {
        for (size_t i = 0; i < n; ++i) {
            // The resolution is looked up at the shifted Q, the same one the model is evaluated
            // at.
            qValues[n + i] =
                callResolution(side, qValues[i], columnFwhm != nullptr ? columnFwhm[i] : 0.0);
        }
    }
    const int code = plugin_.call(name_, waves.args).code;
    if (code == 0) {
        const double* out = doubles(waves.output);
        std::copy(out, out + n, model);
    }
    return code;
}

int ModelCall::run(const double* coefficients, const double* q, const double* columnFwhm,
                   const HostSide& side, double* model) {
    std::copy(coefficients, coefficients + coefficientCount_, doubles(coefWave_));
    // `start == 0` lets an empty curve through once, so the plug-in is still called and its code
    // returned.
    for (size_t start = 0; start < points_ || start == 0; start += perCall_) {
        Waves& waves = points_ - start >= perCall_ ? whole_ : remainder_;
        const int code = call(waves, q + start, columnFwhm != nullptr ? columnFwhm + start : nullptr,
                              side, model + start);
        // With no points perCall_ is 0 and `start` would not advance, so this return ends the
        // loop. On an error, slices computed earlier are already in `model`.
        if (code != 0 || perCall_ == 0) return code;
    }
    return 0;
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
    // A failed call leaves the caller's vector as it was.
    if (code == 0) *model = std::move(values);
    return code;
}

}  // namespace tessan::fit
