#include "kernels/scalar/parratt.h"

#include <cmath>
#include <cstdint>

#include "kernels/memory/buffer.h"
#include "kernels/scalar/char_matrix.h"
#include "kernels/model/layer_model.h"
#include "kernels/model/wave_vector.h"

namespace {

using MyComplexNumber::MyComplex;
using tessan::Buffer;

struct ParrattMedium {
    double potential;  // 1/Angstrom^2
    double thickness;  // |d|, Angstrom; 0 for the fronting and backing media
    double exponent;   // -2 sigma^2 of the interface below, Angstrom^2
};

// Potentials relative to the fronting medium (Q is the momentum transfer in it), or
// absolute (|Q|/2 is the vacuum wave vector).
enum class PotentialOrigin { kFronting, kVacuum };

// Amplitude above the interface with factor r, over a layer of wave vector k and
// thickness d that returns the amplitude `below` from its lower side:
// (r + below P) / (1 + r below P) with P = exp(-2ikd). Below the layer's critical edge
// (Im k > 0) |P| = e^(2 d Im k) grows without bound, so the ratio is taken with
// numerator and denominator divided by P, using the bounded 1/P = exp(2ikd).
MyComplex throughLayer(MyComplex r, MyComplex below, MyComplex k, double d) {
    // beta = exp(2ikd) = 1/P, inverse = P.
    const tessan::PhaseFactor twice = tessan::phaseFactor(k, 2.0 * d);
    if (k.im > 0.0) return (r * twice.beta + below) / (twice.beta + r * below);
    return (r + below * twice.inverse) / (MyComplex(1.0) + r * below * twice.inverse);
}

// Reflection amplitude at one Q, from the backing medium up to the fronting medium.
MyComplex parrattAmplitude(const ParrattMedium* medium, int64_t n, double q) {
    const double h = q * q * 0.25;
    MyComplex kBelow = tessan::realWaveVector(h, medium[n + 1].potential);
    MyComplex k = tessan::realWaveVector(h, medium[n].potential);
    MyComplex amplitude = tessan::interfaceFactorWithShortcut(k, kBelow, medium[n].exponent);
    for (int64_t j = n - 1; j >= 0; --j) {
        kBelow = k;
        k = tessan::realWaveVector(h, medium[j].potential);
        const MyComplex r = tessan::interfaceFactorWithShortcut(k, kBelow, medium[j].exponent);
        amplitude = throughLayer(r, amplitude, kBelow, medium[j + 1].thickness);
    }
    return amplitude;
}

// The media of the N ordinary layers; a block stored after them is not read. Layer
// counts that are negative or do not fit 32 bits are refused before anything else.
bool buildMedia(const double* coefs, PotentialOrigin origin, Buffer<ParrattMedium>& media,
                int64_t* layers) {
    using namespace tessan::real_layout;
    const int64_t n = tessan::layerCountOf(coefs);
    if (n < 0 || n > INT32_MAX || !media.allocate(n + 2)) return false;
    const double fronting = origin == PotentialOrigin::kFronting ? coefs[kSldFronting] : 0.0;
    const double backing = coefs[kSldBacking];
    for (int64_t i = 1; i <= n; ++i) {
        media[i].potential = layerPotential(coefs[sld(i)], coefs[solvent(i)], backing, fronting);
        media[i].thickness = std::fabs(coefs[thickness(i)]);
    }
    media[0].potential =
        origin == PotentialOrigin::kFronting ? 0.0 : backingPotential(coefs[kSldFronting], 0.0);
    media[n + 1].potential = backingPotential(backing, fronting);
    for (int64_t i = 0; i < n; ++i) media[i].exponent = tessan::roughnessExponent(coefs[roughness(i + 1)]);
    media[n].exponent = tessan::roughnessExponent(coefs[kRoughnessBacking]);
    *layers = n;
    return true;
}

}  // namespace

int realReflectance(const double* coefs, double* out, const double* q, int64_t n) {
    Buffer<ParrattMedium> media;
    int64_t layers = 0;
    if (!buildMedia(coefs, PotentialOrigin::kFronting, media, &layers)) return 1;
    for (int64_t i = 0; i < n; ++i) out[i] = parrattAmplitude(media.data(), layers, q[i]).re;
    return 0;
}

int ParrattCalcAll(const double* coefs, double* out, const double* q, int64_t n) {
    using namespace tessan::real_layout;
    Buffer<ParrattMedium> media;
    int64_t layers = 0;
    if (!buildMedia(coefs, PotentialOrigin::kVacuum, media, &layers)) return 1;
    const double scale = coefs[kScale];
    const double background = std::fabs(coefs[kBackground]);
    for (int64_t i = 0; i < n; ++i) {
        out[i] = scale * MyComplexNumber::norm(parrattAmplitude(media.data(), layers, q[i])) +
                 background;
    }
    return 0;
}
