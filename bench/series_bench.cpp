// Series of curves fitted through the stand-in host, in-process. Each curve is the
// one-layer film of fit_bench.cpp (260 points, a constant resolution smeared with 17
// nodes), its thickness drifting from curve to curve and its noise drawn per curve.
// - SeriesOneFit: one fit of six parameters (thickness, both roughnesses, scale,
//   qOffset, dQ) on one thread, the curves of the next benchmark in turn; its rate times the processors is what independent fits
//   on every processor can reach at best.
// - SeriesIndependentFits: 1 000 such fits on one thread, and at once over 4 threads
//   and over every processor, one fit per thread at a time.
// - SeriesSequentialFits/SeriesJointFit: 100 curves of eight parameters, three shared
//   (scale, roughnessBacking, dQ) and five each curve's own (thickness, roughness and SLD
//   of the layer, background, qOffset): the 100 fits of all eight one after another on
//   one thread, against the joint fit of 503 parameters on one thread and on all.
// - SeriesMachineBound: the real kernel at the size of one evaluation (one layer, the
//   260 x 17 nodes), on one thread and on a thread per processor at once, each thread
//   with data of its own and nothing shared: how much slower each thread computes when
//   every processor works, which bounds independent fits as it bounds any other work.
// The plug-in itself runs on one thread (NUM_CPUS = 1): a call of 260 points does not
// pay for its workers, and the processors are the series' to use.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_films.h"
#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/model_call.h"
#include "fit/methods/joint_series.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/methods/series_fit.h"
#include "fit/problem/count_limits.h"
#include "host/num_cpus.h"
#include "kernels/batch/batch.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"
#include "summary_reporter.h"

extern "C" int XOPMain(XOPRecord* record);

namespace {

const std::vector<double> kTruth = {1, 1.0, 0.0, 2.07, 3e-7, 4.0, 180.0, 6.3, 0.0, 6.0};
constexpr double kTruthQOffset = 4e-4, kTruthDQ = 0.0035;  // 1/Å, dQ a FWHM

struct SeriesSetup {
    tessan::standin::Host host;
    std::unique_ptr<tessan::standin::Plugin> plugin;
    std::vector<std::unique_ptr<tessan::fit::Problem>> problems;

    std::vector<const tessan::fit::Problem*> pointers() const {
        std::vector<const tessan::fit::Problem*> out;
        for (const auto& p : problems) out.push_back(p.get());
        return out;
    }

    // `eight`: the joint benchmarks' eight parameters; else the six of one fit.
    bool make(size_t curves, bool eight, std::string* error) {
        tessan::standin::Declarations declarations;
        if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres",
                                                   &declarations, error))
            return false;
        plugin = tessan::standin::Plugin::attach(host, XOPMain, declarations);
        NUM_CPUS = 1;
        std::string why;
        const tessan::fit::FitFunction& function = *tessan::fit::findFitFunction("TessanAll", &why);
        std::vector<double> q(260);
        for (size_t i = 0; i < q.size(); ++i) q[i] = 0.008 + 0.292 * double(i) / 259.0;
        tessan::fit::HostSide truthSide;
        truthSide.qOffset = kTruthQOffset;
        truthSide.dQ = kTruthDQ;
        for (size_t c = 0; c < curves; ++c) {
            std::vector<double> truth = kTruth, model;
            truth[6] += 20.0 * double(c) / double(curves);  // thickness drifts by 20 Å
            if (tessan::fit::computeModel(*plugin, function, truth, q, {}, truthSide, &model)) {
                *error = "the model failed";
                return false;
            }
            tessan::fit::Measurement m;
            m.function = &function;
            m.q = q;
            std::mt19937_64 engine(17 + c);
            std::normal_distribution<double> gauss(0.0, 1.0);
            for (double value : model) {
                const double dr = 0.03 * value + 1e-8;
                m.r.push_back(value + dr * gauss(engine));
                m.dr.push_back(dr);
            }
            m.coefficients = truth;  // the start 10 % off
            m.coefficients[1] *= 0.9;
            m.coefficients[5] *= 1.1;
            m.coefficients[6] *= 1.1;
            m.coefficients[9] *= 0.9;
            m.hostSide.qOffset = kTruthQOffset * 1.1;
            m.hostSide.dQ = kTruthDQ * 1.1;
            auto problem = std::make_unique<tessan::fit::Problem>();
            if (!problem->addMeasurement(m, error)) return false;
            std::vector<std::pair<const char*, std::pair<double, double>>> varied = {
                {"thickness1", {120, 240}}, {"roughness1", {1, 12}},     {"roughnessBacking", {1, 12}},
                {"scale", {0.6, 1.4}},     {"qOffset", {-2e-3, 2e-3}}, {"dQ", {5e-4, 1e-2}}};
            if (eight) varied.insert(varied.end(), {{"sld1", {5, 7.5}}, {"background", {1e-8, 1e-6}}});
            for (const auto& [name, bounds] : varied)
                if (!problem->vary(name, bounds.first, bounds.second, error)) return false;
            if (!problem->validate(error)) return false;
            problems.push_back(std::move(problem));
        }
        return true;
    }
};

tessan::fit::Summary lm(const tessan::fit::Evaluator& evaluator, const std::vector<double>& start) {
    tessan::fit::LevenbergMarquardtOptions options;
    options.start = start;
    return tessan::fit::fitLevenbergMarquardt(evaluator, options);
}

void SeriesOneFit(benchmark::State& state) {
    SeriesSetup setup;
    std::string error;
    if (!setup.make(1000, false, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        tessan::fit::Evaluator evaluator(*setup.plugin, *setup.problems[next++ % 1000], 1);
        const tessan::fit::Summary summary = lm(evaluator, {});
        if (summary.stop != tessan::fit::StopReason::Converged) state.SkipWithError(summary.message.c_str());
    }
    state.counters["fits_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// args: threads (0: every processor)
void SeriesIndependentFits(benchmark::State& state) {
    SeriesSetup setup;
    std::string error;
    if (!setup.make(1000, false, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    tessan::fit::SeriesFitOptions options;
    options.start = tessan::fit::SeriesStart::Independent;
    options.threads = state.range(0) > 0 ? int(state.range(0)) : tessan::fit::processorCount();
    size_t converged = 0;
    for (auto _ : state) {
        converged = 0;
        for (const auto& fit : tessan::fit::fitSeries(*setup.plugin, setup.pointers(), lm, options))
            converged += fit.summary.stop == tessan::fit::StopReason::Converged;
    }
    state.counters["converged"] = double(converged);
    state.counters["threads"] = options.threads;
    state.counters["fits_per_second"] =
        benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void SeriesSequentialFits(benchmark::State& state) {
    SeriesSetup setup;
    std::string error;
    if (!setup.make(100, true, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        for (const auto& problem : setup.problems) {
            tessan::fit::Evaluator evaluator(*setup.plugin, *problem, 1);
            benchmark::DoNotOptimize(lm(evaluator, {}).chi2);
        }
    }
}

// args: threads (0: every processor)
void SeriesJointFit(benchmark::State& state) {
    SeriesSetup setup;
    std::string error;
    if (!setup.make(100, true, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::unique_ptr<tessan::fit::Evaluator>> evaluators;
    std::vector<const tessan::fit::Evaluator*> curves;
    for (const auto& problem : setup.problems) {
        evaluators.push_back(std::make_unique<tessan::fit::Evaluator>(*setup.plugin, *problem, 1));
        curves.push_back(evaluators.back().get());
    }
    tessan::fit::JointSeriesOptions options;
    options.threads = int(state.range(0));
    options.maxEvaluations = 100000 * 100;
    tessan::fit::JointSeriesFit fit;
    for (auto _ : state) {
        fit = tessan::fit::fitJointSeries(curves, {"scale", "roughnessBacking", "dQ"}, options);
        if (fit.summary.stop != tessan::fit::StopReason::Converged)
            state.SkipWithError(fit.summary.message.c_str());
    }
    state.counters["iterations"] = fit.summary.iterations;
    state.counters["evaluations"] = double(fit.summary.evaluations);
    state.counters["chi2_per_point"] = fit.summary.chi2PerPoint();
}

void SeriesMachineBound(benchmark::State& state) {
    const std::vector<double> coefs = realFilm(1);
    std::vector<double> q(260 * 17), out(q.size());
    for (size_t i = 0; i < q.size(); ++i) q[i] = 0.005 + 0.295 * double(i) / double(q.size() - 1);
    for (auto _ : state) {
        TessanCalcAll(coefs.data(), out.data(), q.data(), int64_t(q.size()), -1, 0, 0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(SeriesMachineBound)
    ->Threads(1)
    ->Threads(tessan::fit::processorCount())
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(SeriesOneFit)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(SeriesIndependentFits)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", fastest);
BENCHMARK(SeriesSequentialFits)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", fastest);
BENCHMARK(SeriesJointFit)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", fastest);

}  // namespace
