// Fitting through the stand-in host, in-process: a Levenberg-Marquardt fit of a
// one-layer film on silicon (260 points, a constant resolution smeared with 17 nodes,
// six varied parameters: thickness, both roughnesses, scale, qOffset, dQ, from a start
// 10 % off), and one differential-evolution generation of 90 members (15 x 6) of the
// same problem; each on one thread and on every processor.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/fit_setup.h"
#include "fit/methods/keyed_random.h"
#include "summary_reporter.h"

namespace {

using tessan::bench::FitCase;
using tessan::bench::FitSetup;

// Pt-like film on silicon: scale, sldFronting, sldBacking, background, roughnessBacking,
// then thickness, SLD, solvent, roughness of the layer.
const std::vector<double> kTruth = {1, 1.0, 0.0, 2.07, 3e-7, 4.0, 180.0, 6.3, 0.0, 6.0};
constexpr double kTruthQOffset = 4e-4, kTruthDQ = 0.0035;  // 1/Å, dQ a FWHM

FitCase synthetic() {
    FitCase c;
    c.truth = kTruth;
    c.truthSide.qOffset = kTruthQOffset;
    c.truthSide.dQ = kTruthDQ;
    c.errorFloor = 1e-8;
    c.seed = 17;
    // 10 % off the truth.
    c.start = kTruth;
    c.start[1] *= 0.9;  // scale
    c.start[5] *= 1.1;  // roughnessBacking
    c.start[6] *= 1.1;  // thickness1
    c.start[9] *= 0.9;  // roughness1
    c.startSide.qOffset = kTruthQOffset * 1.1;
    c.startSide.dQ = kTruthDQ * 1.1;
    c.varied = {{"thickness1", 120, 240}, {"roughness1", 1, 12}, {"roughnessBacking", 1, 12},
                {"scale", 0.6, 1.4},     {"qOffset", -2e-3, 2e-3}, {"dQ", 5e-4, 1e-2}};
    return c;
}

// args: all processors (0/1)
void LevenbergMarquardtFit(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(synthetic(), 260, state.range(0) != 0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    tessan::bench::runLevenbergMarquardt(state, setup);
}

// One generation: 90 members inside the bounds evaluated at once, as the evolution does.
// args: all processors (0/1)
void DifferentialEvolutionGeneration(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(synthetic(), 260, state.range(0) != 0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const tessan::fit::Evaluator& evaluator = *setup.evaluator;
    const size_t members = 90, p = evaluator.variedCount();
    std::vector<double> population(members * p);
    for (size_t i = 0; i < members; ++i) {
        tessan::fit::KeyedRandom random(1, 0, i);
        for (size_t j = 0; j < p; ++j) {
            const double lo = evaluator.lower()[j], hi = evaluator.upper()[j];
            population[i * p + j] = lo + random.uniform() * (hi - lo);
        }
    }
    std::vector<double> energies(members);
    std::vector<std::vector<double>> scratch(members, std::vector<double>(evaluator.residualCount()));
    for (auto _ : state) {
        evaluator.parallel(members, [&](size_t i) {
            tessan::fit::Evaluation outcome;
            energies[i] = evaluator.chiSquared(&population[i * p], scratch[i].data(), &outcome);
        });
        benchmark::DoNotOptimize(energies.data());
    }
    state.counters["threads"] = evaluator.threads();
}

BENCHMARK(LevenbergMarquardtFit)
    ->ArgNames({"all_cpus"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

BENCHMARK(DifferentialEvolutionGeneration)
    ->ArgNames({"all_cpus"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
