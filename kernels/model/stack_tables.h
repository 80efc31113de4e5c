// The per-call tables of the batch kernels: everything about the stack that does not
// depend on Q, formed once before the first Q so that the per-Q work is a function of
// q and these tables alone (for the scalar loop and for any vector twin alike).
#ifndef TESSAN_KERNELS_STACK_TABLES_H
#define TESSAN_KERNELS_STACK_TABLES_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/memory/buffer.h"
#include "kernels/scalar/char_matrix.h"
#include "kernels/model/coefficient_models.h"
#include "kernels/model/layer_model.h"
#include "kernels/model/stack_view.h"

namespace tessan {

template <class Potential>
struct StackTables {
    int64_t layers = 0;       // N; -1 leaves no interface at all
    double scale = 0.0;       // with its sign
    double background = 0.0;  // already its absolute value
    // Media 0..N+1. The backing medium's exponent is unused.
    Buffer<StackMedium<Potential>> media;

    // The block, present whenever it is requested. Inserted after layer blockAt,
    // or never (blockAt = -1) when it lies outside the stack.
    int64_t blockAt = -1;
    int64_t blockLayers = 0;  // M
    int64_t blockCopies = 0;  // R
    // B_0..B_(M-1); B_j's exponent belongs to the interface below it inside the repeat
    // unit (towards B_(j+1), and from B_(M-1) back to B_0), so the entry into B_0 from
    // medium a also uses block[M-1].exponent. The exit from the last copy into medium
    // a + 1 is ordinary interface a and uses media[a].exponent.
    Buffer<StackMedium<Potential>> block;
};

template <class Potential>
StackView<Potential> viewOf(const StackTables<Potential>& t) {
    return {t.layers, t.scale,     t.background,  t.media.data(),
            t.blockAt, t.blockLayers, t.blockCopies, t.block.data()};
}

// Obtains the tables for N = layerCount, or returns false when one cannot be obtained
// (N < -1, or a size that cannot be represented, counts as such).
template <class Potential>
bool allocateStackTables(int64_t layerCount, MultilayerBlock block, StackTables<Potential>& tables) {
    int64_t media = 0;
    if (!mediaCountFor(layerCount, &media) || !tables.media.allocate(media)) return false;
    if (block.requested() && !tables.block.allocate(block.mullayers)) return false;
    tables.layers = layerCount;
    return true;
}

// Media whose potentials repeat within this many places below them (the period of
// a multilayer written out layer by layer) share their wave vectors.
constexpr int64_t kRepeatWindow = 8;

// Sets sameWaveAs of each of the `count` media to the nearest deeper medium within
// kRepeatWindow whose potential has the same bits, -1 where there is none; and
// sameTurnAs of each layer (neither the first medium nor the last) to the layer that
// computes the turn of the nearest deeper layer within kRepeatWindow of the same
// potential and thickness (that layer, or the one it takes its own from), marking that
// one's keepsTurn; and sameFactorAs of each layer's interface below, but the one where
// the block lies (blockAt, or -1), as sameTurnAs, for the interfaces that join the same
// two potentials with the same exponent. The same bits in give the same wave vector,
// phase, turn and factor out.
template <class Potential>
void markRepeatedPotentials(StackMedium<Potential>* medium, int64_t count, int64_t blockAt) {
    for (int64_t i = 0; i < count; ++i) {
        medium[i].keepsTurn = false;
        medium[i].sameTurnAs = -1;
        medium[i].keepsFactor = false;
        medium[i].sameFactorAs = -1;
    }
    // From the deepest up, so that a deeper layer's own source is known.
    for (int64_t i = count - 1; i >= 0; --i) {
        medium[i].sameWaveAs = -1;
        for (int64_t j = i + 1; j < count && j <= i + kRepeatWindow; ++j) {
            if (std::memcmp(&medium[i].potential, &medium[j].potential, sizeof(Potential)) == 0) {
                medium[i].sameWaveAs = j;
                break;
            }
        }
        for (int64_t j = i + 1; i > 0 && j + 1 < count && j <= i + kRepeatWindow; ++j) {
            if (std::memcmp(&medium[i].potential, &medium[j].potential, sizeof(Potential)) == 0 &&
                std::memcmp(&medium[i].thickness, &medium[j].thickness, sizeof(double)) == 0) {
                const int64_t source = medium[j].sameTurnAs >= 0 ? medium[j].sameTurnAs : j;
                medium[i].sameTurnAs = source;
                medium[source].keepsTurn = true;
                break;
            }
        }
        for (int64_t j = i + 1; i > 0 && i != blockAt && j + 1 < count && j <= i + kRepeatWindow; ++j) {
            if (j != blockAt &&
                std::memcmp(&medium[i].potential, &medium[j].potential, sizeof(Potential)) == 0 &&
                std::memcmp(&medium[i + 1].potential, &medium[j + 1].potential, sizeof(Potential)) == 0 &&
                std::memcmp(&medium[i].exponent, &medium[j].exponent, sizeof(double)) == 0) {
                const int64_t source = medium[j].sameFactorAs >= 0 ? medium[j].sameFactorAs : j;
                medium[i].sameFactorAs = source;
                medium[source].keepsFactor = true;
                break;
            }
        }
    }
}

// Fills tables obtained for this coefficient array and block.
template <class Model>
void fillStackTables(const double* coefs, MultilayerBlock block,
                     StackTables<typename Model::Potential>& tables) {
    using Potential = typename Model::Potential;
    const int64_t n = tables.layers;
    tables.scale = Model::scale(coefs);
    tables.background = std::fabs(Model::background(coefs));

    StackMedium<Potential>* medium = tables.media.data();
    medium[0].potential = Potential(0.0);
    for (int64_t i = 1; i <= n; ++i) {
        medium[i].potential = Model::layerPotential(coefs, i);
        medium[i].thickness = std::fabs(Model::thickness(coefs, i));
    }
    medium[n + 1].potential = Model::backingPotential(coefs);
    // Interface i takes the roughness of layer i + 1, the last one the backing's.
    for (int64_t i = 0; i < n; ++i) medium[i].exponent = roughnessExponent(Model::roughness(coefs, i + 1));
    if (n >= 0) medium[n].exponent = roughnessExponent(Model::roughnessBacking(coefs));

    const bool blockInside = block.requested() && block.insertedInto(n);
    markRepeatedPotentials(medium, n + 2, blockInside ? int64_t{block.appendlayer} : -1);

    if (!block.requested()) return;
    const int64_t m = block.mullayers;
    StackMedium<Potential>* layer = tables.block.data();
    for (int64_t j = 0; j < m; ++j) {
        layer[j].sameWaveAs = -1;
        layer[j].sameTurnAs = -1;
        layer[j].keepsTurn = false;
        layer[j].sameFactorAs = -1;
        layer[j].keepsFactor = false;
        layer[j].potential = Model::layerPotential(coefs, n + 1 + j);
        layer[j].thickness = std::fabs(Model::thickness(coefs, n + 1 + j));
        const int64_t below = j + 1 < m ? j + 1 : 0;
        layer[j].exponent = roughnessExponent(Model::roughness(coefs, n + 1 + below));
    }
    tables.blockLayers = m;
    tables.blockCopies = block.mulrep;
    tables.blockAt = blockInside ? block.appendlayer : -1;
}

// Obtains the tables and `scratchPerMedium` doubles of working storage per medium
// and block layer, fills the tables, then runs run(view, scratch). Returns 1, with
// nothing run, when any of them cannot be obtained.
template <class Model, class Run>
int batchOnTables(const double* coefs, MultilayerBlock block, int64_t scratchPerMedium, Run run) {
    StackTables<typename Model::Potential> tables;
    Buffer<double> scratch;
    const int64_t n = layerCountOf(coefs);
    if (!allocateStackTables(n, block, tables)) return 1;
    // The media table was obtained, so N + 2 entries of 32 bytes or more fit in memory:
    // far below 2^58 entries, and the product cannot overflow.
    const int64_t entries = tables.media.size() + (block.requested() ? int64_t{block.mullayers} : 0);
    if (!scratch.allocate(entries * scratchPerMedium)) return 1;
    fillStackTables<Model>(coefs, block, tables);
    run(viewOf(tables), scratch.data());
    return 0;
}

}  // namespace tessan

#endif
