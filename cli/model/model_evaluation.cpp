#include "cli/model/model_evaluation.h"

namespace tessan::cli {

namespace {

using standin::Arg;

int evaluatePoints(const standin::Plugin& plugin, const ReflectFunction& function,
                   TessanWaveHandle coefWave, const std::vector<double>& q,
                   std::vector<double>* values) {
    values->clear();
    for (double x : q) {
        standin::CallResult outcome =
            plugin.call(function.name, {Arg::wave(coefWave), Arg::number(x)});
        if (outcome.code != 0) return outcome.code;
        values->push_back(outcome.result);
    }
    return 0;
}

}  // namespace

int evaluateModel(standin::Host& host, const standin::Plugin& plugin,
                  const ReflectFunction& function, const std::vector<double>& coefficients,
                  const std::vector<double>& q, const std::vector<double>& dq,
                  std::vector<NamedColumn>* curves) {
    TessanWaveHandle coefWave = host.makeWave(coefficients);
    const char* name = function.result == ResultKind::AmplitudeReal ? "Re_r" : "R_model";
    if (function.pointFunction) {
        NamedColumn curve{name, {}};
        int code = evaluatePoints(plugin, function, coefWave, q, &curve.values);
        if (code == 0) *curves = {curve};
        return code;
    }
    std::vector<double> qWaveValues = q;
    if (function.smears && !dq.empty()) qWaveValues.insert(qWaveValues.end(), dq.begin(), dq.end());
    bool spinStates = function.result == ResultKind::SpinStates;
    TessanWaveHandle outputWave = host.makeWave(
        spinStates ? TESSAN_WAVE_COMPLEX128 : TESSAN_WAVE_FLOAT64, static_cast<int64_t>(q.size()));
    standin::CallResult outcome = plugin.call(
        function.name,
        {Arg::wave(coefWave), Arg::wave(outputWave), Arg::wave(host.makeWave(qWaveValues))});
    if (outcome.code != 0) return outcome.code;
    if (!spinStates) {
        *curves = {{name, host.waveValues(outputWave)}};
        return 0;
    }
    NamedColumn up{"R_up", {}}, down{"R_down", {}};
    for (const std::complex<double>& value : host.complexWaveValues(outputWave)) {
        up.values.push_back(value.real());
        down.values.push_back(value.imag());
    }
    *curves = {up, down};
    return 0;
}

}  // namespace tessan::cli
