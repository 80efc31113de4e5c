// Fitting as real data fit: a model that cannot match the measurement, a start far
// from the optimum and wide bounds. The measurement is made from 485.6 Å of platinum on
// silicon in two halves of different density (SLD 7.3 over 5.2, roughnesses 12.6 Å at
// the top, 6 Å between the halves, 3.1 Å at the silicon, scale 1.29; 260 points from
// 0.008 to 0.3 Å⁻¹, dR = 3 % of R + 1e-7, a seeded Gaussian draw) and fitted with one
// layer on silicon, smeared with 17 nodes at a held dQ/Q of 5 % (FWHM), six varied
// parameters: thickness, SLD and roughness of the layer, the silicon's roughness, scale
// and background, from thickness 450 Å, roughnesses 6 and 8 Å and scale 1.2 (the same
// problem as the reference test of tests/fit/fit_lm_reference_test.cpp). Each
// in-process on one processor (one evaluator thread, the plug-in on one) and on all of
// them; one evaluation; and one Jacobian round of the same model at 26 000 points.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/fit_setup.h"
#include "fit/evaluation/jacobian.h"
#include "summary_reporter.h"

namespace {

using tessan::bench::FitCase;
using tessan::bench::FitSetup;

FitCase misfit() {
    FitCase c;
    // scale, sldFronting, sldBacking, background, roughnessBacking, then per layer
    // thickness, SLD, solvent, roughness (the cap first).
    c.truth = {2, 1.29, 0.0, 2.07, 3e-7, 3.1, 240.0, 7.3, 0.0, 12.6, 245.6, 5.2, 0.0, 6.0};
    c.truthSide.dQPercent = 5.0;
    c.seed = 29;  // as the test fixture draws
    c.start = {1, 1.2, 0.0, 2.07, 1e-6, 8.0, 450.0, 6.0, 0.0, 6.0};
    c.startSide = c.truthSide;
    c.varied = {{"thickness1", 100, 1000},    {"sld1", 1, 10},  {"roughness1", 0, 30},
                {"roughnessBacking", 0, 30}, {"scale", 0.1, 5}, {"background", 0, 1e-4}};
    return c;
}

// args: all processors (0/1)
void MisfitLevenbergMarquardtFit(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(misfit(), 260, state.range(0) != 0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    tessan::bench::runLevenbergMarquardt(state, setup);
}

// One evaluation of the 260 points on one thread, the unit of the fit's floor.
void MisfitEvaluation(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(misfit(), 260, false, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<double> x = setup.evaluator->start();
    std::vector<double> r(setup.evaluator->residualCount());
    for (auto _ : state) {
        setup.evaluator->residuals(x.data(), r.data());
        benchmark::DoNotOptimize(r.data());
    }
}

// The same evaluation cut into the parts of a team of all processors, the parts run one
// after the other on the calling thread: what cutting the points costs.
void MisfitEvaluationInParts(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(misfit(), 260, false, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const tessan::fit::Evaluator cut(*setup.plugin, setup.problem, 0);
    const std::vector<double> x = cut.start();
    std::vector<double> r(cut.residualCount());
    const size_t parts = cut.partsFor(1);
    for (auto _ : state) {
        for (size_t part = 0; part < parts; ++part) cut.residualPart(x.data(), part, parts, r.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["parts"] = double(parts);
}

// One evaluation on all processors: whole, the plug-in spreading the call over its own
// workers as far as it pays, or cut into parts over the evaluator's threads, as lm
// evaluates its trial points. args: cut (0/1)
void MisfitEvaluationAllProcessors(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(misfit(), 260, true, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const tessan::fit::Evaluator& evaluator = *setup.evaluator;
    const std::vector<double> x = evaluator.start();
    std::vector<double> r(evaluator.residualCount());
    for (auto _ : state) {
        if (state.range(0) != 0) {
            tessan::fit::spreadResiduals(evaluator, x.data(), r.data());
        } else {
            evaluator.residuals(x.data(), r.data());
        }
        benchmark::DoNotOptimize(r.data());
    }
}

// A Jacobian round of the six columns at the start, 26 000 points, by central
// differences (scale and background analytic: eight evaluations).
// args: all processors (0/1)
void MisfitJacobianRound26000(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(misfit(), 26000, state.range(0) != 0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const tessan::fit::Evaluator& evaluator = *setup.evaluator;
    const std::vector<double> x = evaluator.start();
    std::vector<double> r(evaluator.residualCount());
    std::vector<double> jacobian(r.size() * x.size());
    evaluator.residuals(x.data(), r.data());
    for (auto _ : state) {
        const tessan::fit::Evaluation outcome =
            tessan::fit::finiteDifferenceJacobian(evaluator, x.data(), r.data(), jacobian.data());
        if (!outcome.ok()) {
            state.SkipWithError("the Jacobian failed");
            break;
        }
        benchmark::DoNotOptimize(jacobian.data());
    }
    state.counters["threads"] = evaluator.threads();
}

BENCHMARK(MisfitLevenbergMarquardtFit)
    ->ArgNames({"all_cpus"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

BENCHMARK(MisfitEvaluation)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(MisfitEvaluationInParts)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

BENCHMARK(MisfitEvaluationAllProcessors)
    ->ArgNames({"cut"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

BENCHMARK(MisfitJacobianRound26000)
    ->ArgNames({"all_cpus"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
