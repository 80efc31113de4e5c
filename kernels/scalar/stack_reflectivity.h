// The per-Q work of the batch kernels: |P10|^2 / |P00|^2 of the characteristic-matrix
// product for one q, from the per-call tables alone.
//
// Two passes per Q: first every wave vector, phase factor and interface factor (the
// square roots, exponentials, sines and cosines, independent of one another), then
// the chain of matrix products, which depends on nothing else and so runs without
// library calls in between. The product is kept inside the double range every few
// layers (kernels/scalar/product_range.h).
#ifndef TESSAN_KERNELS_STACK_REFLECTIVITY_H
#define TESSAN_KERNELS_STACK_REFLECTIVITY_H

#include <cstdint>

#include "kernels/memory/buffer.h"
#include "kernels/scalar/char_matrix.h"
#include "kernels/scalar/product_range.h"
#include "kernels/model/stack_tables.h"

namespace tessan {

// What ordinary medium m contributes at one Q: its phase factor and the factor of
// the interface below it (into B_0 when the block is inserted under it).
struct MediumTerms {
    PhaseFactor phase;
    MyComplex factor;
};

// The same for block layer B_j, with its wave vector; the factor belongs to the
// interface below it inside the repeat unit.
struct BlockLayerTerms {
    MyComplex k;
    PhaseFactor phase;
    MyComplex factor;
};

// Per-Q scratch, obtained once per call and rewritten for every Q.
struct StackScratch {
    Buffer<MediumTerms> media;     // 0..N
    Buffer<BlockLayerTerms> block;  // 0..M-1 when the block is requested
};

inline bool allocateScratch(int64_t layerCount, MultilayerBlock block, StackScratch& s) {
    return s.media.allocate(layerCount + 1) &&
           (!block.requested() || s.block.allocate(block.mullayers));
}

// Terms of the inserted block's layers. Block interfaces are always complex.
template <class Model>
void blockTerms(const StackTables<typename Model::Potential>& t, double h, BlockLayerTerms* b) {
    const int64_t m = t.blockLayers;
    const auto* layer = t.block.data();
    for (int64_t j = 0; j < m; ++j) b[j].k = Model::waveVector(h, layer[j].potential);
    for (int64_t j = 0; j < m; ++j) {
        b[j].phase = boundedPhaseFactor(b[j].k, layer[j].thickness);
        b[j].factor = interfaceFactor(b[j].k, b[j + 1 < m ? j + 1 : 0].k, layer[j].exponent);
    }
}

// R copies of the block: the repeat unit once, R - 1 products with it (by powering
// when there are many), and the last copy layer by layer, its last interface
// (exitFactor) leading to medium a + 1.
inline void appendBlock(CharMatrix& product, const BlockLayerTerms* b, int64_t layers,
                        int64_t copies, MyComplex exitFactor) {
    CharMatrix unit = identityMatrix();
    for (int64_t j = 0; j < layers; ++j) {
        appendMedium(unit, b[j].phase, b[j].factor);
        if (j % kRangeCheckInterval == 0) keepInRange(unit);
    }
    keepInRange(product);
    appendCopies(product, unit, copies - 1);
    for (int64_t j = 0; j < layers - 1; ++j) {
        appendMedium(product, b[j].phase, b[j].factor);
        if (j % kRangeCheckInterval == 0) keepInRange(product);
    }
    appendMedium(product, b[layers - 1].phase, exitFactor);
}

template <class Model>
double stackReflectivity(const StackTables<typename Model::Potential>& t, double q,
                         StackScratch& scratch) {
    CharMatrix product = identityMatrix();
    if (t.layers < 0) return reflectivityOf(product);
    const double h = q * q * 0.25;
    const auto* medium = t.media.data();
    MediumTerms* terms = scratch.media.data();
    BlockLayerTerms* block = scratch.block.data();
    MyComplex exitFactor;
    if (t.blockAt >= 0) blockTerms<Model>(t, h, block);

    MyComplex ka = Model::waveVector(h, medium[0].potential);
    for (int64_t m = 0; m <= t.layers; ++m) {
        const MyComplex kb = Model::waveVector(h, medium[m + 1].potential);
        terms[m].phase = m == 0 ? kNoPhase : boundedPhaseFactor(ka, medium[m].thickness);
        if (m == t.blockAt) {
            terms[m].factor = interfaceFactor(ka, block[0].k, t.block[t.blockLayers - 1].exponent);
            exitFactor = interfaceFactor(block[t.blockLayers - 1].k, kb, medium[m].exponent);
        } else {
            terms[m].factor = interfaceFactorWithShortcut(ka, kb, medium[m].exponent);
        }
        ka = kb;
    }

    for (int64_t m = 0; m <= t.layers; ++m) {
        appendMedium(product, terms[m].phase, terms[m].factor);
        if (m == t.blockAt) appendBlock(product, block, t.blockLayers, t.blockCopies, exitFactor);
        if (m % kRangeCheckInterval == 0) keepInRange(product);
    }
    return reflectivityOf(product, h);
}

// The whole batch: tables and scratch once, then every Q. Returns 0, or 1 with
// nothing written when a table cannot be obtained; nothing beyond entry 0 is read
// before every table is in hand.
template <class Model>
int batchReflectivity(const double* coefs, double* results, const double* qValues,
                      int64_t points, MultilayerBlock block) {
    StackTables<typename Model::Potential> tables;
    StackScratch scratch;
    const int64_t n = layerCountOf(coefs);
    if (!allocateStackTables(n, block, tables) || !allocateScratch(n, block, scratch)) return 1;
    fillStackTables<Model>(coefs, block, tables);
    for (int64_t i = 0; i < points; ++i) {
        results[i] = stackReflectivity<Model>(tables, qValues[i], scratch) * tables.scale +
                     tables.background;
    }
    return 0;
}

}  // namespace tessan

#endif
