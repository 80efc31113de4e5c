// The in-process fits of the benchmarks: a film's curve computed through the stand-in
// host, a seeded Gaussian draw around it as the measurement, a start, varied parameters
// with their bounds, and an evaluator on one processor or all of them.
#ifndef TESSAN_BENCH_FIT_SETUP_H
#define TESSAN_BENCH_FIT_SETUP_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/model_call.h"
#include "standin/standin_host.h"

namespace tessan::bench {

struct VariedParameter {
    const char* name;
    double lower, upper;
};

// A TessanAll measurement and how it is fitted.
struct FitCase {
    std::vector<double> truth;        // the coefficients the measurement is made from
    fit::HostSide truthSide;          // and their host-side resolution
    double firstQ = 0.008, qSpan = 0.292;  // 1/Å, equally spaced from firstQ
    double relativeError = 0.03, errorFloor = 1e-7;  // dR = relativeError R + errorFloor
    uint64_t seed = 0;                // of the draw
    std::vector<double> start;        // the fit's first coefficients
    fit::HostSide startSide;
    std::vector<VariedParameter> varied;
};

struct FitSetup {
    standin::Host host;
    std::unique_ptr<standin::Plugin> plugin;
    fit::Problem problem;
    std::unique_ptr<fit::Evaluator> evaluator;

    // The case at `points` Q on one processor or all (the plug-in's too). False with the
    // reason in *error.
    bool make(const FitCase& fitCase, size_t points, bool allProcessors, std::string* error);
};

// fitLevenbergMarquardt from the case's start, each iteration; the fit's counts beside.
void runLevenbergMarquardt(benchmark::State& state, const FitSetup& setup);

}  // namespace tessan::bench

#endif
