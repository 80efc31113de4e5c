// Calls through the stand-in host with the built module loaded as a host loads it, the
// C++ reference for the Python module's benchmark (bench/python_binding.py): a call
// with almost no work of its own (one layer, one Q), and an unsmeared 10-layer call of
// 200 points. Host-owned waves are the stand-in's ordinary path; a Call borrows the
// caller's arrays, as the Python module does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_films.h"
#include "standin/call.h"
#include "standin/standin_host.h"
#include "summary_reporter.h"

namespace {

using tessan::standin::Arg;

std::vector<double> qValues(int64_t points) {
    std::vector<double> q(points);
    for (int64_t i = 0; i < points; ++i) q[i] = 0.005 + 0.295 * double(i) / double(points > 1 ? points - 1 : 1);
    return q;
}

// The built module loaded into `host`, or null with the benchmark skipped.
std::unique_ptr<tessan::standin::Plugin> loadModule(benchmark::State& state, tessan::standin::Host& host) {
    std::string error;
    std::unique_ptr<tessan::standin::Plugin> plugin =
        tessan::standin::Plugin::load(host, TESSAN_MODULE_PATH, &error);
    if (!plugin) state.SkipWithError(error.c_str());
    return plugin;
}

// args: layers, points
void ModuleCallHostWaves(benchmark::State& state) {
    tessan::standin::Host host;
    const std::unique_ptr<tessan::standin::Plugin> plugin = loadModule(state, host);
    if (!plugin) return;
    const int64_t points = state.range(1);
    const std::vector<Arg> args = {Arg::wave(host.makeWave(realFilm(int(state.range(0))))),
                                   Arg::wave(host.makeWave(TESSAN_WAVE_FLOAT64, points)),
                                   Arg::wave(host.makeWave(qValues(points)))};
    // The fastest single call as well: calls spread over worker threads take from about
    // 11 µs to 100 µs here, depending on whether other processes hold the processors.
    double fastest = 1e300;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int code = plugin->call("TessanAll", args).code;
        fastest = std::min(
            fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (code != 0) {
            state.SkipWithError("TessanAll failed");
            break;
        }
    }
    state.counters["fastest_call_us"] = fastest * 1e6;
}

void ModuleCallBorrowed(benchmark::State& state) {
    tessan::standin::Host host;
    const std::unique_ptr<tessan::standin::Plugin> plugin = loadModule(state, host);
    if (!plugin) return;
    const int64_t points = state.range(1);
    const std::vector<double> coefs = realFilm(int(state.range(0))), q = qValues(points);
    std::vector<double> out(points);
    for (auto _ : state) {
        tessan::standin::Call call(*plugin);
        int code = call.run("TessanAll",
                            {Arg::wave(call.borrowInput(coefs.data(), int64_t(coefs.size()))),
                             Arg::wave(call.borrowWave(TESSAN_WAVE_FLOAT64, points, out.data())),
                             Arg::wave(call.borrowInput(q.data(), points))})
                       .code;
        if (code != 0) {
            state.SkipWithError("TessanAll failed");
            break;
        }
    }
}

BENCHMARK(ModuleCallHostWaves)
    ->ArgNames({"layers", "points"})
    ->Args({1, 1})
    ->Args({10, 200})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(ModuleCallBorrowed)
    ->ArgNames({"layers", "points"})
    ->Args({1, 1})
    ->Args({10, 200})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
