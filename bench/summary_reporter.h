// Console output as usual, then a short summary: the processor and the kernel path the
// plug-in takes on it, for every kernel benchmark the AVX-512, AVX2 and scalar paths
// side by side with the scalar path's time over the fastest, and for every call
// through the host one thread against all processors with the speed-up. With
// --benchmark_repetitions the fastest repetitions are compared: on a shared machine
// the other processes only ever slow a run down.
#ifndef TESSAN_BENCH_SUMMARY_REPORTER_H
#define TESSAN_BENCH_SUMMARY_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// The statistic the summary compares; register it with ComputeStatistics("min", fastest).
double fastest(const std::vector<double>& values);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void printSummary(std::ostream& out) const;

private:
    // The time of one benchmark, or 0 when it did not run.
    double nanosecondsOf(const std::string& family, const std::string& args) const;
    // Nanoseconds per iteration by benchmark family name, then by its arguments.
    std::map<std::string, std::map<std::string, double>> nanoseconds_;
};

#endif
