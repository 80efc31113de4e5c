// Reflectivity at one Q, shared by the real and the absorbing single-Q kernels.
//
// Potentials and wave vectors of every medium are formed into per-call arrays, then
// the matrices are multiplied from the fronting medium down. A requested block is
// evaluated without writing the stack out: its repeat unit U is built once, R - 1
// copies are applied as products with U (by powering when there are many,
// kernels/scalar/product_range.h), and the last copy is applied layer by layer because
// its last interface leads to medium a + 1 (or the backing medium) instead of back to
// B_0. The running product is kept inside the double range every few layers.
#ifndef TESSAN_KERNELS_SINGLE_Q_ENGINE_H
#define TESSAN_KERNELS_SINGLE_Q_ENGINE_H

#include <cmath>
#include <cstdint>

#include "kernels/memory/buffer.h"
#include "kernels/scalar/char_matrix.h"
#include "kernels/model/coefficient_models.h"
#include "kernels/model/layer_model.h"
#include "kernels/scalar/product_range.h"

namespace tessan {

// kOrdinaryShortcut: interfaces between two ordinary media whose wave vectors are
// both real take the real-arithmetic factor; block interfaces are always complex.
template <class Model, bool kOrdinaryShortcut>
int singleQReflectivity(const double* coefs, double q, MultilayerBlock block, double* result) {
    using Potential = typename Model::Potential;
    const int64_t n = layerCountOf(coefs);
    int64_t media = 0;
    if (!mediaCountFor(n, &media)) return 1;

    Buffer<Potential> potential;
    Buffer<MyComplex> k;
    if (!potential.allocate(media) || !k.allocate(media)) return 1;
    const bool requested = block.requested();
    const int64_t m = block.mullayers;
    Buffer<Potential> blockPotential;
    Buffer<MyComplex> blockK;
    if (requested && (!blockPotential.allocate(m) || !blockK.allocate(m))) return 1;

    potential[0] = Potential(0.0);
    for (int64_t i = 1; i <= n; ++i) potential[i] = Model::layerPotential(coefs, i);
    potential[n + 1] = Model::backingPotential(coefs);
    if (requested) {
        for (int64_t j = 0; j < m; ++j) blockPotential[j] = Model::layerPotential(coefs, n + 1 + j);
    }

    const double h = q * q * 0.25;
    for (int64_t i = 0; i < media; ++i) k[i] = Model::waveVector(h, potential[i]);

    CharMatrix unit = identityMatrix();
    if (requested) blockK[0] = Model::waveVector(h, blockPotential[0]);

    // Block layer j's own thickness, and the roughness of the interface on its
    // fronting side.
    auto blockBeta = [&](int64_t j) {
        return boundedPhaseFactor(blockK[j], std::fabs(Model::thickness(coefs, n + 1 + j)));
    };
    auto blockExponent = [&](int64_t j) {
        return roughnessExponent(Model::roughness(coefs, n + 1 + j));
    };
    // Factor of the interface below B_j inside the repeat unit.
    auto unitFactor = [&](int64_t j) {
        if (j < m - 1) return interfaceFactor(blockK[j], blockK[j + 1], blockExponent(j + 1));
        return interfaceFactor(blockK[m - 1], blockK[0], blockExponent(0));
    };

    CharMatrix product = identityMatrix();
    for (int64_t i = 0; i <= n; ++i) {
        const PhaseFactor beta =
            i == 0 ? kNoPhase : boundedPhaseFactor(k[i], std::fabs(Model::thickness(coefs, i)));
        // Roughness of interface i: that of layer i + 1, or the backing's below layer N.
        const double ordinaryExponent = roughnessExponent(
            i < n ? Model::roughness(coefs, i + 1) : Model::roughnessBacking(coefs));
        if (requested && i == block.appendlayer) {
            appendMedium(product, beta, interfaceFactor(k[i], blockK[0], blockExponent(0)));
            for (int64_t j = 1; j < m; ++j) blockK[j] = Model::waveVector(h, blockPotential[j]);
            for (int64_t j = 0; j < m; ++j) {
                appendMedium(unit, blockBeta(j), unitFactor(j));
                if (j % kRangeCheckInterval == 0) keepInRange(unit);
            }
            keepInRange(product);
            appendCopies(product, unit, block.mulrep - 1);
            for (int64_t j = 0; j < m - 1; ++j) {
                appendMedium(product, blockBeta(j), unitFactor(j));
                if (j % kRangeCheckInterval == 0) keepInRange(product);
            }
            appendMedium(product, blockBeta(m - 1),
                         interfaceFactor(blockK[m - 1], k[i + 1], ordinaryExponent));
            continue;
        }
        const MyComplex r = kOrdinaryShortcut
                                ? interfaceFactorWithShortcut(k[i], k[i + 1], ordinaryExponent)
                                : interfaceFactor(k[i], k[i + 1], ordinaryExponent);
        appendMedium(product, beta, r);
        if (i % kRangeCheckInterval == 0) keepInRange(product);
    }

    *result = std::fabs(Model::background(coefs)) + Model::scale(coefs) * reflectivityOf(product, h);
    return 0;
}

}  // namespace tessan

#endif
