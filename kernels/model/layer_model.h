// The coefficient layouts shared by every kernel: where each entry sits, how a
// medium's scattering potential is formed, and the repeated multilayer block.
//
// Media are numbered in beam order: 0 fronting, 1..N layers, N+1 backing.
// Interface i lies between media i and i+1. Potentials are relative to the
// fronting medium, in 1/Angstrom^2; SLDs are given in 1e-6/Angstrom^2.
#ifndef TESSAN_KERNELS_LAYER_MODEL_H
#define TESSAN_KERNELS_LAYER_MODEL_H

#include <cstdint>

namespace tessan {

// 4*pi exactly as the potentials use it.
constexpr double kFourPi = 12.566370614359172;

// The repeated group: M layers stored after the N ordinary layers, R copies
// inserted after layer a (0 = directly under the fronting medium).
struct MultilayerBlock {
    int32_t mullayers = -1;    // M
    int32_t appendlayer = 0;   // a
    int32_t mulrep = 0;        // R

    // The block's entries are read (and must be present) exactly when requested.
    bool requested() const { return mullayers >= 1 && mulrep >= 1 && appendlayer >= 0; }
    // A requested block is inserted only when it sits within the stack.
    bool insertedInto(int64_t layerCount) const {
        return requested() && appendlayer <= layerCount;
    }
};

// The plain block-free reading the drivers pass when the coefficient count has no
// room for a block.
constexpr MultilayerBlock kNoBlock{-1, 0, 0};

// Entries of the real-SLD layout (6 + 4N entries, then 4M for a block).
namespace real_layout {
constexpr int kHeader = 6;
constexpr int kLayerCount = 0, kScale = 1, kSldFronting = 2, kSldBacking = 3,
              kBackground = 4, kRoughnessBacking = 5;
// Layer k = 1..N, and block layer j at k = N + 1 + j.
constexpr int64_t thickness(int64_t k) { return 4 * k + 2; }
constexpr int64_t sld(int64_t k) { return 4 * k + 3; }
constexpr int64_t solvent(int64_t k) { return 4 * k + 4; }
constexpr int64_t roughness(int64_t k) { return 4 * k + 5; }

// Potential of a layer whose volume fraction solvent/100 is filled by the backing medium.
inline double layerPotential(double sldLayer, double solventPercent, double sldBacking,
                             double sldFronting) {
    return (solventPercent * sldBacking * 1e-6 / 100 +
            ((100 - solventPercent) / 100) * 1e-6 * sldLayer - 1e-6 * sldFronting) *
           kFourPi;
}
inline double backingPotential(double sldBacking, double sldFronting) {
    return (sldBacking * 1e-6 - sldFronting * 1e-6) * kFourPi;
}
}  // namespace real_layout

// Entries of the absorbing layout (8 + 4N entries, then 4M for a block). The
// imaginary SLDs enter without the 1e-6 factor.
namespace absorbing_layout {
constexpr int kHeader = 8;
constexpr int kLayerCount = 0, kScale = 1, kSldFronting = 2, kIsldFronting = 3,
              kSldBacking = 4, kIsldBacking = 5, kBackground = 6, kRoughnessBacking = 7;
constexpr int64_t thickness(int64_t k) { return 4 * k + 4; }
constexpr int64_t sld(int64_t k) { return 4 * k + 5; }
constexpr int64_t isld(int64_t k) { return 4 * k + 6; }
constexpr int64_t roughness(int64_t k) { return 4 * k + 7; }
}  // namespace absorbing_layout

// Entries of the polarised-neutron layout: the absorbing layout's shape with a magnetic
// SLD (1e-6/Angstrom^2) in place of each imaginary SLD. Spin up sees sld + msld, spin
// down sld - msld.
namespace magnetic_layout {
constexpr int kHeader = 8;
constexpr int kLayerCount = 0, kScale = 1, kSldFronting = 2, kMsldFronting = 3, kSldBacking = 4,
              kMsldBacking = 5, kBackground = 6, kRoughnessBacking = 7;
constexpr int64_t thickness(int64_t k) { return 4 * k + 4; }
constexpr int64_t sld(int64_t k) { return 4 * k + 5; }
constexpr int64_t msld(int64_t k) { return 4 * k + 6; }
constexpr int64_t roughness(int64_t k) { return 4 * k + 7; }
}  // namespace magnetic_layout

// Layer count from entry 0, truncated toward zero. Callers have validated that the
// entry is finite and fits; this is only the conversion.
inline int64_t layerCountOf(const double* coefs) { return static_cast<int64_t>(coefs[0]); }

}  // namespace tessan

#endif
