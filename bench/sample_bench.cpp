// What fitting a sample adds to each model evaluation: the coefficient wave computed
// from the varied values (expressions included), against the call that follows it, a
// 260-point Tessan_imagAll call smeared with 17 nodes, on one processor. The counter
// `wave_per_call_percent` is the ratio of the two, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/num_cpus.h"
#include "sample/compile/compiled_sample.h"
#include "sample/language/description_reader.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"

// The plug-in's entry point is linked into this program and handed to Plugin::attach, so no module
// file is loaded.
extern "C" int XOPMain(XOPRecord* record);

namespace {

// The README's first example with one value as an expression of another.
const char kSample[] =
    "stack: air | SiO2 2 | 10 ( Fe 7 | Spacer | Si 7 ) | Si\n"
    "layers: {Spacer: {material: Ti, thickness: \"0.25 * Fe.thickness\"}}\n"
    "materials:\n"
    "  Fe: {formula: Fe, mass_density: {magnitude: 7.87, vary: [7, 8.5]}}\n"
    "  SiO2: {formula: SiO2, mass_density: 2.2}\n"
    "globals:\n"
    "  roughness: {magnitude: 3, unit: angstrom}\n";

// The stages run in order and stop at the first that fails, leaving its message in `error`. The
// resolved stack is moved into `compiled`, so nothing here outlives the call.
bool compile(tessan::sample::CompiledSample* compiled, std::string* error) {
    tessan::sample::Description d;
    tessan::sample::ResolvedStack stack;
    return tessan::sample::readDescription(kSample, "bench", &d, error) &&
           tessan::sample::resolveStack(d, {}, &stack, error) && compiled->compile(std::move(stack), error);
}

// Mean seconds per call of `work`, which receives the repeat's index. The clock is read once
// before and once after all repeats, so its cost is spread over them; `repeats` must be above
// zero.
template <typename Work>
double secondsOf(int repeats, const Work& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) work(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void SampleWaveAgainstSmearedCall(benchmark::State& state) {
    tessan::sample::CompiledSample compiled;
    std::string error;
    if (!compile(&compiled, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    tessan::standin::Host host;
    tessan::standin::Declarations declarations;
    if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto plugin = tessan::standin::Plugin::attach(host, XOPMain, declarations);
    for (const auto& [name, value] : compiled.globals()) host.setGlobal(name, value);
    const int points = 260;
    std::vector<double> q;
    for (int i = 0; i < points; ++i) q.push_back(0.005 + 0.25 * i / (points - 1.0));
    // The wave holds 520 numbers for 260 output points: Q from 0.005 to 0.255, then 0.003 once per
    // point for the smearing.
    for (int i = 0; i < points; ++i) q.push_back(0.003);
    std::vector<double> values;
    for (const auto& p : compiled.parameters()) values.push_back(p.value);
    // compute() writes into this buffer and not into the host wave `coefs`, which is what the
    // timed call is given.
    std::vector<double> wave(compiled.coefficients().size());
    TessanWaveHandle coefs = host.makeWave(compiled.coefficients());
    std::vector<tessan::standin::Arg> args = {tessan::standin::Arg::wave(coefs),
                                              tessan::standin::Arg::wave(host.makeWave(TESSAN_WAVE_FLOAT64, points)),
                                              tessan::standin::Arg::wave(host.makeWave(q))};
    // NUM_CPUS is a global of the plug-in, so its value is kept and put back after the loop. The
    // loop has no early return that would miss this.
    const int32_t processors = NUM_CPUS;
    NUM_CPUS = 1;
    const int fe = compiled.stack().indexOf("Fe.thickness");
    double waveSeconds = 0, callSeconds = 0;
    for (auto _ : state) {
        // The short computation is repeated 2000 times and the longer call 20 times, each averaged
        // to the time of one.
        waveSeconds = secondsOf(2000, [&](int i) {
            // Spacer's thickness is 0.25 times this value, so each new point makes the expression
            // matter: 70.0 gives 17.5.
            values[static_cast<size_t>(fe)] = 70.0 + 1e-3 * i;  // a new point each time
            compiled.compute(values.data(), wave.data());
            benchmark::DoNotOptimize(wave.data());
        });
        callSeconds = secondsOf(20, [&](int) {
            if (plugin->call(compiled.function(), args).code != 0) state.SkipWithError("the call failed");
        });
        // The reported time is one computation plus one call, not the 2020 pieces of work the
        // iteration ran.
        state.SetIterationTime(waveSeconds + callSeconds);
    }
    NUM_CPUS = processors;
    // The counters come from the last iteration, as both times are overwritten in each. A wave of
    // 1 µs against a call of 200 µs would show 0.5 percent.
    state.counters["wave_us"] = waveSeconds * 1e6;
    state.counters["call_us"] = callSeconds * 1e6;
    state.counters["wave_per_call_percent"] = 100.0 * waveSeconds / callSeconds;
}

// The count is fixed because the library would otherwise choose it from the manual time, which is
// a small part of what an iteration really takes.
BENCHMARK(SampleWaveAgainstSmearedCall)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
