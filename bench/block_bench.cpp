// The cost of a repeated block against its number of copies R: 2 layers, then R
// copies of a 2-layer nickel/titanium unit on silicon, 10 000 Q values from 0.005 to
// 0.3 1/A, on one thread. Above 64 copies the unit is powered, so the time per call
// should barely grow with R; the summary gives each R's time against R = 10.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kernels/batch/batch_paths.h"
#include "summary_reporter.h"

namespace {

std::vector<double> filmWithBlock() {
    return {2, 1.0, 0.0, 2.07, 1e-7, 3.0,
            25.0, 3.0, 0.0, 3.0,      // layer 1
            40.0, 1.0, 20.0, 4.0,     // layer 2
            35.0, 9.41, 0.0, 3.5,     // block layer B_0
            35.0, -1.95, 0.0, 3.0};   // block layer B_1
}

using BatchKernel = int (*)(const double*, double*, const double*, int64_t, int32_t, int32_t, int32_t);

void runBlock(benchmark::State& state, BatchKernel kernel, bool vector) {
    if (vector && !avx2Available()) {
        state.SkipWithError("the processor has no AVX2 and FMA");
        return;
    }
    const int32_t copies = int32_t(state.range(0));
    const int64_t points = state.range(1);
    const std::vector<double> coefs = filmWithBlock();
    std::vector<double> q(points), out(points);
    for (int64_t i = 0; i < points; ++i) q[i] = 0.005 + 0.295 * double(i) / double(points - 1);
    for (auto _ : state) {
        // The block after layer 1.
        if (kernel(coefs.data(), out.data(), q.data(), points, 2, 1, copies) != 0) {
            state.SkipWithError("kernel failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void copies(benchmark::internal::Benchmark* b) {
    b->ArgNames({"copies", "points"});
    for (int r : {10, 100, 1000, 10000}) b->Args({r, 10000});
    b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
}

BENCHMARK_CAPTURE(runBlock, TessanCalcAll/vector, TessanCalcAllAvx2, true)->Apply(copies);
BENCHMARK_CAPTURE(runBlock, TessanCalcAll/scalar, TessanCalcAllScalar, false)->Apply(copies);

}  // namespace
