/*
 * Builds a synthetic fit problem and times Levenberg-Marquardt on it. The truth's curve, scattered
 * by seeded noise, becomes the measurement; the start values and bounds go into the problem, and
 * the evaluator built on it serves the timed loop. That loop dereferences the evaluator, so make
 * must have returned true first.
 */
#include "bench/fit_setup.h"

#include <random>

#include "fit/methods/levenberg_marquardt.h"
#include "host/num_cpus.h"
#include "standin/declarations.h"

extern "C" int XOPMain(XOPRecord* record);

namespace tessan::bench {

bool FitSetup::make(const FitCase& fitCase, size_t points, bool allProcessors, std::string* error) {
    standin::Declarations declarations;
    if (!standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations, error))
        return false;
    plugin = standin::Plugin::attach(host, XOPMain, declarations);
    if (!allProcessors) NUM_CPUS = 1;
    std::string why;
    const fit::FitFunction& function = *fit::findFitFunction("TessanAll", &why);
    std::vector<double> q(points), model;
    // Needs at least two points, since one would divide zero by zero. With the default range, 260
    // points step by 0.292 / 259 from 0.008 to 0.3.
    for (size_t i = 0; i < q.size(); ++i)
        q[i] = fitCase.firstQ + fitCase.qSpan * double(i) / double(points - 1);
    if (fit::computeModel(*plugin, function, fitCase.truth, q, {}, fitCase.truthSide, &model)) {
        *error = "the model failed";
        return false;
    }
    fit::Measurement m;
    m.function = &function;
    m.q = q;
    std::mt19937_64 engine(fitCase.seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (double value : model) {
        // The floor keeps dr above zero where the curve vanishes: by default R = 1e-4 gives 3e-6 +
        // 1e-7 = 3.1e-6.
        const double dr = fitCase.relativeError * value + fitCase.errorFloor;
        m.r.push_back(value + dr * gauss(engine));
        m.dr.push_back(dr);
    }
    m.coefficients = fitCase.start;
    m.hostSide = fitCase.startSide;
    if (!problem.addMeasurement(m, error)) return false;
    for (const VariedParameter& v : fitCase.varied)
        if (!problem.vary(v.name, v.lower, v.upper, error)) return false;
    if (!problem.validate(error)) return false;
    // Built only once the problem validates; a thread count of 0 asks for all processors.
    evaluator = std::make_unique<fit::Evaluator>(*plugin, problem, allProcessors ? 0 : 1);
    return true;
}

void runLevenbergMarquardt(benchmark::State& state, const FitSetup& setup) {
    fit::Summary summary;
    for (auto _ : state) {
        summary = fit::fitLevenbergMarquardt(*setup.evaluator, {});
        // A fit that stops for another reason is reported as an error, not as a timing.
        if (summary.stop != fit::StopReason::Converged) {
            state.SkipWithError(summary.message.c_str());
            break;
        }
    }
    // The counters describe the last fit run.
    state.counters["evaluations"] = double(summary.evaluations);
    state.counters["iterations"] = summary.iterations;
    state.counters["chi2_per_point"] = summary.chi2PerPoint();
    state.counters["threads"] = summary.threads;
}

}  // namespace tessan::bench
