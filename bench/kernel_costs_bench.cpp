// Calibration of the drivers' cost table (drivers/threads/kernel_costs.h): each batch
// kernel on one thread at the typical fit's size (10 layers, 3 400 Q from 0.005 to
// 0.3 1/A), on the active path and on the scalar path. Each run shows the measured
// nanoseconds per interface x Q ("per_interface_q") beside the table's figure ("table");
// when they part by more than a few percent, the table wants the measured figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_films.h"
#include "drivers/threads/kernel_costs.h"
#include "kernels/batch/batch.h"
#include "kernels/batch/batch_paths.h"
#include "kernels/batch/kernel_path.h"
#include "kernels/scalar/parratt.h"
#include "summary_reporter.h"

namespace {

constexpr int kLayers = 10;
constexpr int64_t kPoints = 3400;

using Kernel = int (*)(const std::vector<double>& coefs, double* out, const double* q, int64_t points);

int real(const std::vector<double>& c, double* out, const double* q, int64_t n) {
    return TessanCalcAll(c.data(), out, q, n, -1, 0, 0);
}
int realScalar(const std::vector<double>& c, double* out, const double* q, int64_t n) {
    return TessanCalcAllScalar(c.data(), out, q, n, -1, 0, 0);
}
int absorbing(const std::vector<double>& c, double* out, const double* q, int64_t n) {
    return TessanCalc_ImagAll(c.data(), out, q, n, -1, 0, 0);
}
int absorbingScalar(const std::vector<double>& c, double* out, const double* q, int64_t n) {
    return TessanCalc_ImagAllScalar(c.data(), out, q, n, -1, 0, 0);
}
int parratt(const std::vector<double>& c, double* out, const double* q, int64_t n) {
    return realReflectance(c.data(), out, q, n);
}

void calibrate(benchmark::State& state, Kernel kernel, tessan::BatchKernel kind, bool scalar) {
    const std::vector<double> coefs =
        kind == tessan::BatchKernel::Absorbing ? absorbingFilmLayout(kLayers) : realFilm(kLayers);
    std::vector<double> q(kPoints), out(kPoints);
    for (int64_t i = 0; i < kPoints; ++i) q[i] = 0.005 + 0.295 * double(i) / double(kPoints - 1);
    for (auto _ : state) {
        if (kernel(coefs, out.data(), q.data(), kPoints) != 0) {
            state.SkipWithError("kernel failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const tessan::KernelPath path = scalar ? tessan::KernelPath::Scalar : tessan::activeKernelPath();
    state.SetLabel(kind == tessan::BatchKernel::Parratt ? "scalar_on_every_path" : tessan::kernelPathName(path));
    state.counters["per_interface_q"] = benchmark::Counter(
        double(kLayers + 1) * double(kPoints),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["table"] = tessan::nanosecondsPerInterfaceQ(kind, path) * 1e-9;
}

void fitSize(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
}

BENCHMARK_CAPTURE(calibrate, cost/real/active, real, tessan::BatchKernel::Real, false)->Apply(fitSize);
BENCHMARK_CAPTURE(calibrate, cost/real/scalar, realScalar, tessan::BatchKernel::Real, true)->Apply(fitSize);
BENCHMARK_CAPTURE(calibrate, cost/absorbing/active, absorbing, tessan::BatchKernel::Absorbing, false)
    ->Apply(fitSize);
BENCHMARK_CAPTURE(calibrate, cost/absorbing/scalar, absorbingScalar, tessan::BatchKernel::Absorbing, true)
    ->Apply(fitSize);
BENCHMARK_CAPTURE(calibrate, cost/parratt, parratt, tessan::BatchKernel::Parratt, false)->Apply(fitSize);

}  // namespace
