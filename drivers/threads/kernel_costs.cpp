#include "drivers/threads/kernel_costs.h"

#include <cmath>

#include "kernels/scalar/product_bounds.h"

namespace tessan {

namespace {

// Measured on a 15-core AMD Zen 5 (EPYC, AVX-512) under KVM, one thread, 10 layers,
// 3 400 Q (bench/kernel_costs_bench.cpp). A new kernel path is one more line.
struct PathCosts {
    KernelPath path;
    double real;       // ns per interface x Q
    double absorbing;  // ns per interface x Q
};

constexpr PathCosts kPathCosts[] = {
    {KernelPath::Scalar, 20.7, 39.0},
    {KernelPath::Avx2, 3.33, 5.96},
    {KernelPath::Avx512, 1.50, 2.80},
};
constexpr double kParrattNanoseconds = 19.8;

const PathCosts& costsOf(KernelPath path) {
    const PathCosts* vector = nullptr;
    for (const PathCosts& costs : kPathCosts) {
        if (costs.path == path) return costs;
        if (costs.path == KernelPath::Avx2) vector = &costs;
    }
    return *vector;
}

// Interfaces' worth of work in the block's copies: one by one up to the kernels'
// sequential limit; beyond it the repeat unit is built once as a full matrix product
// (about twice a layer's step per layer), raised to R - 1 by about 2 log2 R full
// products, and the last copy is walked as usual.
double blockInterfaces(MultilayerBlock block) {
    const double m = block.mullayers;
    if (block.mulrep <= kSequentialCopies) return m * block.mulrep;
    return 3 * m + 4 * std::log2(static_cast<double>(block.mulrep));
}

}  // namespace

double nanosecondsPerInterfaceQ(BatchKernel kernel, KernelPath path) {
    switch (kernel) {
        case BatchKernel::Real:
            return costsOf(path).real;
        case BatchKernel::Absorbing:
            return costsOf(path).absorbing;
        case BatchKernel::Parratt:
            return kParrattNanoseconds;
    }
    return costsOf(path).real;
}

double estimatedNanoseconds(BatchKernel kernel, int64_t layers, MultilayerBlock block, int64_t points) {
    double interfaces = static_cast<double>(layers) + 1;
    if (block.insertedInto(layers)) interfaces += blockInterfaces(block);
    return nanosecondsPerInterfaceQ(kernel, activeKernelPath()) * interfaces * static_cast<double>(points);
}

}  // namespace tessan
