// The batch kernels on realistic films: N rough nickel/titanium-like layers on
// silicon, Q from 0.005 to 0.3 1/A (the substrate's and nickel's critical edges lie
// inside), on one thread. Reports the time per layer and Q point.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kernels/batch/batch_paths.h"
#include "bench_films.h"
#include "summary_reporter.h"

namespace {

std::vector<double> absorbingFilm(int layers) {
    std::vector<double> c = {double(layers), 1.0, 0.0, 0.0, 2.07, 4.7e-9, 1e-7, 3.0};
    for (int k = 1; k <= layers; ++k) {
        const bool nickel = k % 2 == 1;
        c.insert(c.end(), {nickel ? 60.0 : 40.0, nickel ? 9.41 : -1.95, nickel ? 2.9e-8 : 1.6e-7,
                           3.0 + 0.1 * (k % 7)});
    }
    return c;
}

std::vector<double> absorbingFilmDistinct(int layers) {
    std::vector<double> c = absorbingFilm(layers);
    for (int k = 1; k <= layers; ++k) c[8 + 4 * (k - 1) + 1] += 0.001 * k;
    return c;
}

std::vector<double> absorbingFilmOneRoughness(int layers) {
    std::vector<double> c = absorbingFilm(layers);
    for (int k = 1; k <= layers; ++k) c[8 + 4 * (k - 1) + 3] = 3.0;
    return c;
}

std::vector<double> qRange(int64_t points) {
    std::vector<double> q(points);
    for (int64_t i = 0; i < points; ++i) q[i] = 0.005 + 0.295 * double(i) / double(points - 1);
    return q;
}

using BatchKernel = int (*)(const double*, double*, const double*, int64_t, int32_t, int32_t, int32_t);

bool everywhere() { return true; }

void runBatch(benchmark::State& state, BatchKernel kernel, std::vector<double> (*film)(int),
              bool (*available)()) {
    if (!available()) {
        state.SkipWithError("the processor lacks this path's instructions");
        return;
    }
    const int layers = int(state.range(0));
    const int64_t points = state.range(1);
    const std::vector<double> coefs = film(layers);
    const std::vector<double> q = qRange(points);
    std::vector<double> out(points);
    for (auto _ : state) {
        if (kernel(coefs.data(), out.data(), q.data(), points, -1, 0, 0) != 0) {
            state.SkipWithError("kernel failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Seconds per (layer x Q point); shown with an SI prefix, e.g. "25n" for 25 ns.
    state.counters["per_layer_q"] = benchmark::Counter(
        double(layers) * double(points),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"layers", "points"});
    for (int layers : {10, 100})
        for (int points : {1000, 10000, 100000}) b->Args({layers, points});
    b->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
}

// Each path on the same films: the AVX-512 and AVX2 vector paths (which give the same
// bits) and the scalar path that other processors run.
BENCHMARK_CAPTURE(runBatch, TessanCalcAll/avx512, TessanCalcAllAvx512, realFilm, avx512Available)->Apply(sizes);
BENCHMARK_CAPTURE(runBatch, TessanCalcAll/avx2, TessanCalcAllAvx2, realFilm, avx2Available)->Apply(sizes);
BENCHMARK_CAPTURE(runBatch, TessanCalcAll/scalar, TessanCalcAllScalar, realFilm, everywhere)->Apply(sizes);
BENCHMARK_CAPTURE(runBatch, TessanCalc_ImagAll/avx512, TessanCalc_ImagAllAvx512, absorbingFilm, avx512Available)
    ->Apply(sizes);
BENCHMARK_CAPTURE(runBatch, TessanCalc_ImagAll/avx2, TessanCalc_ImagAllAvx2, absorbingFilm, avx2Available)
    ->Apply(sizes);
BENCHMARK_CAPTURE(runBatch, TessanCalc_ImagAll/scalar, TessanCalc_ImagAllScalar, absorbingFilm, everywhere)
    ->Apply(sizes);

// Films whose media all differ, which share no wave vectors, turns or interface
// factors, and films of one roughness, whose repeated interfaces share their factors
// too: N = 100, P = 10 000 only, for bench/compare_kernels.sh.
void distinctSize(benchmark::internal::Benchmark* b) {
    b->ArgNames({"layers", "points"})->Args({100, 10000})->Unit(benchmark::kMicrosecond);
}
BENCHMARK_CAPTURE(runBatch, TessanCalcAllDistinct/avx512, TessanCalcAllAvx512, realFilmDistinct, avx512Available)
    ->Apply(distinctSize);
BENCHMARK_CAPTURE(runBatch, TessanCalcAllDistinct/avx2, TessanCalcAllAvx2, realFilmDistinct, avx2Available)
    ->Apply(distinctSize);
BENCHMARK_CAPTURE(runBatch, TessanCalc_ImagAllDistinct/avx512, TessanCalc_ImagAllAvx512, absorbingFilmDistinct,
                  avx512Available)
    ->Apply(distinctSize);
BENCHMARK_CAPTURE(runBatch, TessanCalc_ImagAllDistinct/avx2, TessanCalc_ImagAllAvx2, absorbingFilmDistinct,
                  avx2Available)
    ->Apply(distinctSize);
BENCHMARK_CAPTURE(runBatch, TessanCalcAllOneRoughness/avx512, TessanCalcAllAvx512, realFilmOneRoughness,
                  avx512Available)
    ->Apply(distinctSize);
BENCHMARK_CAPTURE(runBatch, TessanCalcAllOneRoughness/avx2, TessanCalcAllAvx2, realFilmOneRoughness, avx2Available)
    ->Apply(distinctSize);
BENCHMARK_CAPTURE(runBatch, TessanCalc_ImagAllOneRoughness/avx512, TessanCalc_ImagAllAvx512,
                  absorbingFilmOneRoughness, avx512Available)
    ->Apply(distinctSize);
BENCHMARK_CAPTURE(runBatch, TessanCalc_ImagAllOneRoughness/avx2, TessanCalc_ImagAllAvx2, absorbingFilmOneRoughness,
                  avx2Available)
    ->Apply(distinctSize);

}  // namespace
