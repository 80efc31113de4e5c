// Posterior sampling of a typical problem: a one-layer film on silicon, 260 points
// smeared with 17 nodes, six varied parameters (thickness, both roughnesses, scale, Q
// offset and a constant resolution), 64 walkers x 1000 steps. On one processor (one
// sampler thread, the plug-in on one thread) and on all of them; the summary gives the
// speed-up. The stretch move updates the walkers in two halves, so 32 evaluations at a
// time are there for the threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/evaluation/model_call.h"
#include "fit/methods/posterior_sampling.h"
#include "host/num_cpus.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"
#include "summary_reporter.h"

extern "C" int XOPMain(XOPRecord* record);

namespace {

// Air | 120 Å layer | silicon, in the real-SLD layout.
const std::vector<double> kFilm = {1, 1.0, 0.0, 2.07, 2e-7, 3.0, 120.0, 4.2, 0.0, 4.0};

// args: all processors (0/1)
void EnsembleSampling(benchmark::State& state) {
    tessan::standin::Host host;
    tessan::standin::Declarations declarations;
    std::string error;
    if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<tessan::standin::Plugin> plugin = tessan::standin::Plugin::attach(host, XOPMain, declarations);
    const bool all = state.range(0) != 0;
    if (!all) NUM_CPUS = 1;

    const tessan::fit::FitFunction* function = tessan::fit::findFitFunction("TessanAll", &error);
    tessan::fit::Measurement m;
    m.function = function;
    m.coefficients = kFilm;
    m.hostSide.dQ = 0.004;
    for (int i = 0; i < 260; ++i) m.q.push_back(0.01 + 0.24 * i / 259.0);
    // Data: the model itself with 3 % error bars, so the posterior sits at the start.
    if (tessan::fit::computeModel(*plugin, *function, kFilm, m.q, {}, m.hostSide, &m.r) != 0) {
        state.SkipWithError("TessanAll failed");
        return;
    }
    for (double r : m.r) m.dr.push_back(0.03 * r + 1e-7);
    tessan::fit::Problem problem;
    const struct {
        const char* name;
        double lower, upper;
    } varied[] = {{"thickness1", 80, 160}, {"roughness1", 1, 10}, {"roughnessBacking", 1, 10},
                  {"scale", 0.5, 1.5},      {"qOffset", -0.002, 0.002}, {"dQ", 0.001, 0.01}};
    bool ok = problem.addMeasurement(m, &error);
    for (const auto& v : varied) ok = ok && problem.vary(v.name, v.lower, v.upper, &error);
    if (!ok) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int threads = all ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
    tessan::fit::Evaluator evaluator(*plugin, problem, threads);
    const tessan::fit::Summary optimum = tessan::fit::fitLevenbergMarquardt(evaluator, {});
    tessan::fit::PosteriorSamplingOptions options;
    options.ensemble.walkers = 64;
    options.ensemble.steps = 1000;
    options.ensemble.burn = 200;
    for (auto _ : state) {
        const tessan::fit::PosteriorSampling s = tessan::fit::samplePosterior(evaluator, optimum, options);
        if (s.failed) {
            state.SkipWithError(s.message.c_str());
            break;
        }
        benchmark::DoNotOptimize(s.posterior.parameters.data());
    }
    state.counters["threads"] = threads;
}

BENCHMARK(EnsembleSampling)
    ->ArgNames({"all_cpus"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
