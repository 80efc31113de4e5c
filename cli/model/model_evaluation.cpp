/*
 * Computes a model's curves by running a plug-in function through one standin::Call. A point
 * function runs once per Q and its results are gathered one by one; any other runs once, filling
 * an output wave for all Q values. A nonzero code from a run is returned at once and leaves
 * *curves unchanged.
 */
#include "cli/model/model_evaluation.h"

#include "standin/call.h"

namespace tessan::cli {

namespace {

using standin::Arg;

int evaluatePoints(const standin::Call& call, const ReflectFunction& function,
                   TessanWaveHandle coefWave, const std::vector<double>& q,
                   std::vector<double>* values) {
    values->clear();
    for (double x : q) {
        standin::CallResult outcome = call.run(function.name, {Arg::wave(coefWave), Arg::number(x)});
        // The values gathered so far stay in *values; evaluateModel discards them when the code is
        // not 0.
        if (outcome.code != 0) return outcome.code;
        values->push_back(outcome.result);
    }
    return 0;
}

}  // namespace

int evaluateModel(const standin::Plugin& plugin, const ReflectFunction& function,
                  const std::vector<double>& coefficients, const std::vector<double>& q,
                  const std::vector<double>& dq, std::vector<NamedColumn>* curves) {
    // The waves are the call's own and go with it: a curve computed block by block
    // holds one block's waves at a time.
    standin::Call call(plugin);
    TessanWaveHandle coefWave =
        call.borrowInput(coefficients.data(), static_cast<int64_t>(coefficients.size()));
    const char* name = function.result == ResultKind::AmplitudeReal ? "Re_r" : "R_model";
    if (function.pointFunction) {
        NamedColumn curve{name, {}};
        int code = evaluatePoints(call, function, coefWave, q, &curve.values);
        if (code == 0) *curves = {curve};
        return code;
    }
    std::vector<double> qWaveValues = q;
    // The widths follow the Q values in the same wave: 2 Q values with 2 widths make 4 entries,
    // while the output keeps 2 points.
    if (function.smears && !dq.empty()) qWaveValues.insert(qWaveValues.end(), dq.begin(), dq.end());
    const bool spinStates = function.result == ResultKind::SpinStates;
    // The wave's length counts points, not doubles: for spin states, 3 Q values take 6 doubles but
    // still 3 points.
    const auto points = static_cast<int64_t>(q.size());
    // A complex value per Q is a (spin up, spin down) pair of doubles.
    std::vector<double> output(spinStates ? 2 * q.size() : q.size());
    // The results are read from output after the run, so the vector must not be resized or moved
    // before then.
    TessanWaveHandle outputWave = call.borrowWave(
        spinStates ? TESSAN_WAVE_COMPLEX128 : TESSAN_WAVE_FLOAT64, points, output.data());
    TessanWaveHandle qWave =
        call.borrowInput(qWaveValues.data(), static_cast<int64_t>(qWaveValues.size()));
    standin::CallResult outcome =
        call.run(function.name, {Arg::wave(coefWave), Arg::wave(outputWave), Arg::wave(qWave)});
    if (outcome.code != 0) return outcome.code;
    if (!spinStates) {
        *curves = {{name, std::move(output)}};
        return 0;
    }
    NamedColumn up{"R_up", std::vector<double>(q.size())}, down{"R_down", std::vector<double>(q.size())};
    // Separates the interleaved pairs: point 1 has its up value in output[2] and its down value in
    // output[3].
    for (size_t i = 0; i < q.size(); ++i) {
        up.values[i] = output[2 * i];
        down.values[i] = output[2 * i + 1];
    }
    *curves = {up, down};
    return 0;
}

}  // namespace tessan::cli
