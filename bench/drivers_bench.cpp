// TessanAll through the stand-in host, as a fitting program calls it, on one thread and
// on every processor; the summary after the run gives the speed-up. Sizes: a tiny call
// (10 layers x 200 Q), the typical fit call (the same 200 points smeared with 17 nodes),
// a few in between where the team grows, and a large one (100 layers x 100 000 points),
// each called back to back and after 10 ms without calls (the workers asleep by then).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_films.h"
#include "host/num_cpus.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"
#include "summary_reporter.h"

extern "C" int XOPMain(XOPRecord* record);

namespace {

// Q from 0.005 to 0.3 1/A, followed by 5 % FWHM resolutions when smeared.
std::vector<double> qWave(int64_t points, bool smeared) {
    std::vector<double> x(points);
    for (int64_t i = 0; i < points; ++i) x[i] = 0.005 + 0.295 * double(i) / double(points - 1);
    if (smeared)
        for (int64_t i = 0; i < points; ++i) x.push_back(0.05 * x[i]);
    return x;
}

// args: layers, output points, smeared (0/1), idle before each call (0/1), all processors (0/1)
void TessanAllCall(benchmark::State& state) {
    const int layers = int(state.range(0));
    const int64_t points = state.range(1);
    const bool smeared = state.range(2) != 0;
    const bool idle = state.range(3) != 0;
    tessan::standin::Host host;
    tessan::standin::Declarations declarations;
    std::string error;
    if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<tessan::standin::Plugin> plugin = tessan::standin::Plugin::attach(host, XOPMain, declarations);
    if (state.range(4) == 0) NUM_CPUS = 1;
    const std::vector<tessan::standin::Arg> args = {tessan::standin::Arg::wave(host.makeWave(realFilm(layers))),
                                            tessan::standin::Arg::wave(host.makeWave(TESSAN_WAVE_FLOAT64, points)),
                                            tessan::standin::Arg::wave(host.makeWave(qWave(points, smeared)))};
    for (auto _ : state) {
        if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto start = std::chrono::steady_clock::now();
        const int code = plugin->call("TessanAll", args).code;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (code != 0) {
            state.SkipWithError("TessanAll failed");
            break;
        }
    }
    state.counters["threads"] = NUM_CPUS;
}

// idle: 0 back to back, 1 after 10 ms without calls.
void callSizes(benchmark::internal::Benchmark* b, int idle) {
    b->ArgNames({"layers", "points", "smeared", "idle", "all_cpus"});
    const int64_t sizes[][3] = {
        {10, 200, 0},      // tiny
        {10, 200, 1},      // fit
        {10, 1000, 0},     // about two threads' worth
        {20, 2000, 0},     // a handful of threads
        {100, 100000, 0},  // large
        {100, 100000, 1},
    };
    for (const auto& size : sizes)
        for (int all : {0, 1}) b->Args({size[0], size[1], size[2], idle, all});
    b->Unit(benchmark::kMicrosecond)->UseManualTime()->ComputeStatistics("min", fastest);
}

BENCHMARK(TessanAllCall)->Apply([](benchmark::internal::Benchmark* b) { callSizes(b, 0); });
// The pauses do not count, so the iterations are fixed.
BENCHMARK(TessanAllCall)->Apply([](benchmark::internal::Benchmark* b) { callSizes(b, 1); })->Iterations(20);

}  // namespace
