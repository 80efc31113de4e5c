// The benchmarks, then their summary (bench/summary_reporter.h).
#include <benchmark/benchmark.h>

#include <iostream>

#include "summary_reporter.h"

// Unrecognized arguments end the program with code 1 before anything runs; the reporter outlives
// the run so it can print afterwards.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(std::cout);
    benchmark::Shutdown();
    return 0;
}
