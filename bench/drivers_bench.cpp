// TessanAll through the stand-in host, as a fitting program calls it, on one thread and
// on every processor; the summary after the run gives the speed-up. Sizes: a tiny call
// (10 layers x 200 Q), the typical fit call (the same 200 points smeared with 17 nodes),
// a few in between where the team grows, and a large one (100 layers x 100 000 points),
// each called back to back and after 10 ms without calls (the workers asleep by then).
#include <benchmark/benchmark.h>

#include <algorithm>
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

struct CallSetup {
    tessan::standin::Host host;
    std::unique_ptr<tessan::standin::Plugin> plugin;
    std::vector<tessan::standin::Arg> args;
    int32_t processors = NUM_CPUS;

    // Times one call; false when it fails.
    bool timed(double* seconds) {
        const auto start = std::chrono::steady_clock::now();
        const int code = plugin->call("TessanAll", args).code;
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return code == 0;
    }
};

bool setUp(benchmark::State& state, CallSetup* setup) {
    const int layers = int(state.range(0));
    const int64_t points = state.range(1);
    const bool smeared = state.range(2) != 0;
    tessan::standin::Declarations declarations;
    std::string error;
    if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations, &error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    setup->plugin = tessan::standin::Plugin::attach(setup->host, XOPMain, declarations);
    setup->processors = NUM_CPUS;
    setup->args = {tessan::standin::Arg::wave(setup->host.makeWave(realFilm(layers))),
                   tessan::standin::Arg::wave(setup->host.makeWave(TESSAN_WAVE_FLOAT64, points)),
                   tessan::standin::Arg::wave(setup->host.makeWave(qWave(points, smeared)))};
    return true;
}

// Calls back to back. args: layers, output points, smeared (0/1), all processors (0/1)
void TessanAllCall(benchmark::State& state) {
    CallSetup setup;
    if (!setUp(state, &setup)) return;
    if (state.range(3) == 0) NUM_CPUS = 1;
    for (auto _ : state) {
        double seconds = 0;
        if (!setup.timed(&seconds)) {
            state.SkipWithError("TessanAll failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["threads"] = NUM_CPUS;
    NUM_CPUS = setup.processors;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Calls after 10 ms without calls, when the workers have gone to sleep: one thread and
// all processors in turn, so that both see the same state of the machine. The time is
// that of all processors; the counters give the medians of both and their ratio.
// args: layers, output points, smeared (0/1)
void TessanAllAfterIdle(benchmark::State& state) {
    CallSetup setup;
    if (!setUp(state, &setup)) return;
    std::vector<double> one, all;
    for (auto _ : state) {
        const bool aloneFirst = one.size() % 2 == 0;  // alternate the order
        for (int turn = 0; turn < 2; ++turn) {
            const bool alone = (turn == 0) == aloneFirst;
            NUM_CPUS = alone ? 1 : setup.processors;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            double seconds = 0;
            if (!setup.timed(&seconds)) {
                state.SkipWithError("TessanAll failed");
                break;
            }
            (alone ? one : all).push_back(seconds);
        }
        state.SetIterationTime(all.empty() ? 0 : all.back());
    }
    NUM_CPUS = setup.processors;
    state.counters["one_thread_us"] = median(one) * 1e6;
    state.counters["all_cpus_us"] = median(all) * 1e6;
    state.counters["speedup"] = median(one) / median(all);
}

// tiny, fit, about two threads' worth, a handful of threads, large (unsmeared and smeared)
constexpr int64_t kSizes[][3] = {
    {10, 200, 0}, {10, 200, 1}, {10, 1000, 0}, {20, 2000, 0}, {100, 100000, 0}, {100, 100000, 1},
};

void backToBack(benchmark::internal::Benchmark* b) {
    b->ArgNames({"layers", "points", "smeared", "all_cpus"});
    for (const auto& size : kSizes)
        for (int all : {0, 1}) b->Args({size[0], size[1], size[2], all});
    b->Unit(benchmark::kMicrosecond)->UseManualTime()->ComputeStatistics("min", fastest);
}

// The pauses do not count towards the time, so the iterations are fixed: many for the
// short calls, whose times scatter most, few for the long ones.
void afterIdle(benchmark::internal::Benchmark* b, bool large) {
    b->ArgNames({"layers", "points", "smeared"});
    for (const auto& size : kSizes)
        if ((size[1] >= 100000) == large) b->Args({size[0], size[1], size[2]});
    b->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(large ? 20 : 200);
}

BENCHMARK(TessanAllCall)->Apply(backToBack);
BENCHMARK(TessanAllAfterIdle)->Apply([](benchmark::internal::Benchmark* b) { afterIdle(b, false); });
BENCHMARK(TessanAllAfterIdle)->Apply([](benchmark::internal::Benchmark* b) { afterIdle(b, true); });

}  // namespace
