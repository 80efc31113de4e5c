// Fitting through the stand-in host, in-process: a Levenberg-Marquardt fit of a
// one-layer film on silicon (260 points, a constant resolution smeared with 17 nodes,
// six varied parameters: thickness, both roughnesses, scale, qOffset, dQ, from a start
// 10 % off), and one differential-evolution generation of 90 members (15 x 6) of the
// same problem; each on one thread and on every processor.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/keyed_random.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/evaluation/model_call.h"
#include "host/num_cpus.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"
#include "summary_reporter.h"

extern "C" int XOPMain(XOPRecord* record);

namespace {

// Pt-like film on silicon: scale, sldFronting, sldBacking, background, roughnessBacking,
// then thickness, SLD, solvent, roughness of the layer.
const std::vector<double> kTruth = {1, 1.0, 0.0, 2.07, 3e-7, 4.0, 180.0, 6.3, 0.0, 6.0};
constexpr double kTruthQOffset = 4e-4, kTruthDQ = 0.0035;  // 1/Å, dQ a FWHM

struct FitSetup {
    tessan::standin::Host host;
    std::unique_ptr<tessan::standin::Plugin> plugin;
    tessan::fit::Problem problem;
    std::unique_ptr<tessan::fit::Evaluator> evaluator;

    // False with the reason in *error.
    bool make(bool allProcessors, std::string* error) {
        tessan::standin::Declarations declarations;
        if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres",
                                                   &declarations, error))
            return false;
        plugin = tessan::standin::Plugin::attach(host, XOPMain, declarations);
        if (!allProcessors) NUM_CPUS = 1;
        std::string why;
        const tessan::fit::FitFunction& function = *tessan::fit::findFitFunction("TessanAll", &why);
        std::vector<double> q(260), model;
        for (size_t i = 0; i < q.size(); ++i) q[i] = 0.008 + 0.292 * double(i) / 259.0;
        tessan::fit::HostSide truthSide;
        truthSide.qOffset = kTruthQOffset;
        truthSide.dQ = kTruthDQ;
        if (tessan::fit::computeModel(*plugin, function, kTruth, q, {}, truthSide, &model)) {
            *error = "the model failed";
            return false;
        }
        tessan::fit::Measurement m;
        m.function = &function;
        m.q = q;
        std::mt19937_64 engine(17);
        std::normal_distribution<double> gauss(0.0, 1.0);
        for (double value : model) {
            const double dr = 0.03 * value + 1e-8;
            m.r.push_back(value + dr * gauss(engine));
            m.dr.push_back(dr);
        }
        // 10 % off the truth.
        m.coefficients = kTruth;
        m.coefficients[1] *= 0.9;   // scale
        m.coefficients[5] *= 1.1;   // roughnessBacking
        m.coefficients[6] *= 1.1;   // thickness1
        m.coefficients[9] *= 0.9;   // roughness1
        m.hostSide.qOffset = kTruthQOffset * 1.1;
        m.hostSide.dQ = kTruthDQ * 1.1;
        const std::pair<const char*, std::pair<double, double>> varied[] = {
            {"thickness1", {120, 240}}, {"roughness1", {1, 12}},     {"roughnessBacking", {1, 12}},
            {"scale", {0.6, 1.4}},     {"qOffset", {-2e-3, 2e-3}}, {"dQ", {5e-4, 1e-2}}};
        if (!problem.addMeasurement(m, error)) return false;
        for (const auto& [name, bounds] : varied)
            if (!problem.vary(name, bounds.first, bounds.second, error)) return false;
        if (!problem.validate(error)) return false;
        evaluator = std::make_unique<tessan::fit::Evaluator>(*plugin, problem,
                                                             allProcessors ? 0 : 1);
        return true;
    }
};

// args: all processors (0/1)
void LevenbergMarquardtFit(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(state.range(0) != 0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    tessan::fit::Summary summary;
    for (auto _ : state) {
        summary = tessan::fit::fitLevenbergMarquardt(*setup.evaluator, {});
        if (summary.stop != tessan::fit::StopReason::Converged) {
            state.SkipWithError(summary.message.c_str());
            break;
        }
    }
    state.counters["evaluations"] = double(summary.evaluations);
    state.counters["iterations"] = summary.iterations;
    state.counters["chi2_per_point"] = summary.chi2PerPoint();
    state.counters["threads"] = summary.threads;
}

// One generation: 90 members inside the bounds evaluated at once, as the evolution does.
// args: all processors (0/1)
void DifferentialEvolutionGeneration(benchmark::State& state) {
    FitSetup setup;
    std::string error;
    if (!setup.make(state.range(0) != 0, &error)) {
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
