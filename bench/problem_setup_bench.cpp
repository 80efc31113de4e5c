// Setting up a fitting problem of many measurements, as a fit description of one film
// measured N times does: N labelled measurements of 100 points each, every name shared
// but each measurement's own background (set and held), one shared thickness varied,
// then the problem's checks. The time per measurement should not grow with N.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fit/problem/problem.h"
#include "summary_reporter.h"

namespace {

// args: measurements
void ProblemSetup(benchmark::State& state) {
    std::string why;
    const tessan::fit::FitFunction* function = tessan::fit::findFitFunction("TessanAll", &why);
    tessan::fit::Measurement m;
    m.function = function;
    m.coefficients = {1, 1.0, 0.0, 2.07, 2e-7, 3.0, 120.0, 1.4, 0.0, 4.0};
    for (int i = 0; i < 100; ++i) {
        m.q.push_back(0.01 + 0.002 * i);
        m.r.push_back(1.0 / (1.0 + i));
        m.dr.push_back(0.03 / (1.0 + i));
    }
    const size_t count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        tessan::fit::Problem problem;
        std::string error;
        bool ok = true;
        for (size_t k = 0; k < count && ok; ++k) {
            m.label = "m" + std::to_string(k);
            ok = problem.addMeasurement(m, &error);
        }
        ok = ok && problem.shareAllExcept({"background"}, &error);
        for (size_t k = 0; k < count && ok; ++k)
            ok = problem.setValue("m" + std::to_string(k) + ".background", 2e-7 + 1e-12 * double(k), &error);
        ok = ok && problem.vary("thickness1", 90, 160, &error) && problem.validate(&error);
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(problem.parameters().data());
    }
    state.counters["per_measurement"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                              benchmark::Counter::kInvert);
}

BENCHMARK(ProblemSetup)
    ->ArgNames({"measurements"})
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
