// How the kernels read the two coefficient layouts: one type per layout, naming its
// entries, forming each medium's potential relative to the fronting medium, and
// giving the wave-vector rule that goes with that kind of potential.
//
// Layer indices are those of the layout: k = 1..N for the ordinary layers and
// k = N + 1 + j for block layer B_j.
#ifndef TESSAN_KERNELS_COEFFICIENT_MODELS_H
#define TESSAN_KERNELS_COEFFICIENT_MODELS_H

#include <cstdint>

#include "kernels/model/layer_model.h"
#include "kernels/model/my_complex.h"
#include "kernels/model/wave_vector.h"

namespace tessan {

// Real SLDs, layers mixed with the backing medium by their solvent fraction.
struct RealSldModel {
    using Potential = double;

    static double scale(const double* c) { return c[real_layout::kScale]; }
    static double background(const double* c) { return c[real_layout::kBackground]; }
    static double roughnessBacking(const double* c) { return c[real_layout::kRoughnessBacking]; }
    static double thickness(const double* c, int64_t k) { return c[real_layout::thickness(k)]; }
    static double roughness(const double* c, int64_t k) { return c[real_layout::roughness(k)]; }

    static Potential layerPotential(const double* c, int64_t k) {
        return real_layout::layerPotential(c[real_layout::sld(k)], c[real_layout::solvent(k)],
                                           c[real_layout::kSldBacking],
                                           c[real_layout::kSldFronting]);
    }
    static Potential backingPotential(const double* c) {
        return real_layout::backingPotential(c[real_layout::kSldBacking],
                                             c[real_layout::kSldFronting]);
    }
    static MyComplex waveVector(double h, Potential v) { return realWaveVector(h, v); }
};

// Complex SLDs: real parts in 1e-6/Angstrom^2, imaginary parts in 1/Angstrom^2 as
// they stand. No solvent mixing.
struct AbsorbingModel {
    using Potential = MyComplex;

    static double scale(const double* c) { return c[absorbing_layout::kScale]; }
    static double background(const double* c) { return c[absorbing_layout::kBackground]; }
    static double roughnessBacking(const double* c) {
        return c[absorbing_layout::kRoughnessBacking];
    }
    static double thickness(const double* c, int64_t k) { return c[absorbing_layout::thickness(k)]; }
    static double roughness(const double* c, int64_t k) { return c[absorbing_layout::roughness(k)]; }

    static Potential potential(double sld, double isld, const double* c) {
        return MyComplex((sld * 1e-6 - c[absorbing_layout::kSldFronting] * 1e-6),
                         (isld - c[absorbing_layout::kIsldFronting])) *
               kFourPi;
    }
    static Potential layerPotential(const double* c, int64_t k) {
        return potential(c[absorbing_layout::sld(k)], c[absorbing_layout::isld(k)], c);
    }
    static Potential backingPotential(const double* c) {
        return potential(c[absorbing_layout::kSldBacking], c[absorbing_layout::kIsldBacking], c);
    }
    static MyComplex waveVector(double h, Potential v) { return absorbingWaveVector(h, v); }
};

// Number of media N + 2 for a layer count N read from entry 0. Layer counts below -1
// leave no room for the tables, and one so large that N + 2 overflows cannot be
// represented: both give false.
inline bool mediaCountFor(int64_t layerCount, int64_t* media) {
    if (layerCount < -1 || layerCount > INT64_MAX - 2) return false;
    *media = layerCount + 2;
    return true;
}

}  // namespace tessan

#endif
