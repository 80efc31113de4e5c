// The per-Q work of the batch kernels: |P10|^2 / |P00|^2 of the characteristic-matrix
// product for one q, from the per-call tables alone. Wave vectors are formed as the
// product walks down the stack, so no per-Q table is written except the block's.
#ifndef TESSAN_KERNELS_STACK_REFLECTIVITY_H
#define TESSAN_KERNELS_STACK_REFLECTIVITY_H

#include <cstdint>

#include "kernels/buffer.h"
#include "kernels/char_matrix.h"
#include "kernels/stack_tables.h"

namespace tessan {

// Per-Q values of block layer B_j, shared by the repeat unit and the last copy:
// wave vector, factor of the interface below it inside the unit, phase factor.
struct BlockLayerWaves {
    MyComplex k, factor;
    PhaseFactor phase;
};

// Appends the block inserted under medium a, whose wave vector is ka and phase factor
// beta; kNext is the wave vector of medium a + 1. Block interfaces are complex.
template <class Model>
void appendBlock(CharMatrix& product, const StackTables<typename Model::Potential>& t, double h,
                 MyComplex ka, const PhaseFactor& beta, MyComplex kNext, BlockLayerWaves* waves) {
    const int64_t m = t.blockLayers;
    const auto* layer = t.block.data();
    for (int64_t j = 0; j < m; ++j) waves[j].k = Model::waveVector(h, layer[j].potential);
    appendMedium(product, beta, interfaceFactor(ka, waves[0].k, layer[m - 1].exponent));

    CharMatrix unit = identityMatrix();
    for (int64_t j = 0; j < m; ++j) {
        const MyComplex kBelow = waves[j + 1 < m ? j + 1 : 0].k;
        waves[j].phase = phaseFactor(waves[j].k, layer[j].thickness);
        waves[j].factor = interfaceFactor(waves[j].k, kBelow, layer[j].exponent);
        appendMedium(unit, waves[j].phase, waves[j].factor);
    }
    for (int64_t copy = 1; copy < t.blockCopies; ++copy) appendMatrix(product, unit);
    for (int64_t j = 0; j < m - 1; ++j) appendMedium(product, waves[j].phase, waves[j].factor);
    appendMedium(product, waves[m - 1].phase,
                 interfaceFactor(waves[m - 1].k, kNext, t.media[t.blockAt].exponent));
}

template <class Model>
double stackReflectivity(const StackTables<typename Model::Potential>& t, double q,
                         BlockLayerWaves* blockWaves) {
    const double h = q * q * 0.25;
    const auto* medium = t.media.data();
    CharMatrix product = identityMatrix();
    if (t.layers < 0) return reflectivityOf(product);

    MyComplex ka = Model::waveVector(h, medium[0].potential);
    for (int64_t m = 0; m <= t.layers; ++m) {
        const MyComplex kb = Model::waveVector(h, medium[m + 1].potential);
        const PhaseFactor beta = m == 0 ? kNoPhase : phaseFactor(ka, medium[m].thickness);
        if (m == t.blockAt) {
            appendBlock<Model>(product, t, h, ka, beta, kb, blockWaves);
        } else {
            appendMedium(product, beta, interfaceFactorWithShortcut(ka, kb, medium[m].exponent));
        }
        ka = kb;
    }
    return reflectivityOf(product);
}

// The whole batch: tables once, then every Q. Returns 0, or 1 with nothing written
// when a table cannot be obtained.
template <class Model>
int batchReflectivity(const double* coefs, double* results, const double* qValues,
                      int64_t points, MultilayerBlock block) {
    StackTables<typename Model::Potential> tables;
    Buffer<BlockLayerWaves> blockWaves;
    if (!buildStackTables<Model>(coefs, block, tables)) return 1;
    if (block.requested() && !blockWaves.allocate(block.mullayers)) return 1;
    for (int64_t i = 0; i < points; ++i) {
        results[i] =
            stackReflectivity<Model>(tables, qValues[i], blockWaves.data()) * tables.scale +
            tables.background;
    }
    return 0;
}

}  // namespace tessan

#endif
