// TessanAll through the stand-in host, as a fitting program calls it: a typical fit
// call (10 layers, 200 points smeared with 17 nodes) and a large one (100 layers,
// 100 000 points), on one thread and on every processor; the summary after the run
// gives the speed-up.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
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

// args: layers, output points, smeared (0/1), all processors (0/1)
void TessanAllCall(benchmark::State& state) {
    const int layers = int(state.range(0));
    const int64_t points = state.range(1);
    const bool smeared = state.range(2) != 0;
    tessan::standin::Host host;
    tessan::standin::Declarations declarations;
    std::string error;
    if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<tessan::standin::Plugin> plugin = tessan::standin::Plugin::attach(host, XOPMain, declarations);
    if (state.range(3) == 0) NUM_CPUS = 1;
    const std::vector<tessan::standin::Arg> args = {tessan::standin::Arg::wave(host.makeWave(realFilm(layers))),
                                            tessan::standin::Arg::wave(host.makeWave(TESSAN_WAVE_FLOAT64, points)),
                                            tessan::standin::Arg::wave(host.makeWave(qWave(points, smeared)))};
    for (auto _ : state) {
        if (plugin->call("TessanAll", args).code != 0) {
            state.SkipWithError("TessanAll failed");
            break;
        }
    }
    state.counters["threads"] = NUM_CPUS;
}

BENCHMARK(TessanAllCall)
    ->ArgNames({"layers", "points", "smeared", "all_cpus"})
    ->Args({10, 200, 1, 0})
    ->Args({10, 200, 1, 1})
    ->Args({100, 100000, 0, 0})
    ->Args({100, 100000, 0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
