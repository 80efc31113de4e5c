// The kernels against closed forms from optics: the Fresnel coefficient of one smooth
// interface, the Airy sum of one smooth film, and total reflection. Written in the
// textbook convention (waves exp(ikz), absorption as Im k > 0), independent of the
// kernels' own sign choices; only |r|^2 is compared.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tests/unit/kernels/kernel_every_path.h"
#include "tests/unit/kernels/kernel_fixtures.h"
#include "kernels/batch/batch.h"
#include "kernels/scalar/single_q.h"

namespace {

using Complex = std::complex<double>;
using fixtures::Film;

constexpr double kFourPi = 12.566370614359172;

// k_z in a medium of SLD rho' with absorption rho'' (textbook n^2 - 1 ~ -(rho' - i rho'')):
// k^2 = (Q/2)^2 - 4 pi (1e-6 rho' - i rho'').
Complex waveVector(double q, double sld, double isld) {
    Complex k = std::sqrt(Complex(q * q / 4 - kFourPi * 1e-6 * sld, kFourPi * isld));
    return k.imag() < 0 ? -k : k;
}

Complex fresnel(Complex ka, Complex kb) { return (ka - kb) / (ka + kb); }

// Both layouts through both kernel kinds, each must give |r|^2 (scale 1, no background).
void expectReflectivity(const Film& film, double q, double expected) {
    for (bool absorbing : {false, true}) {
        const bool hasImaginaryParts =
            film.isldBacking != 0.0 || (!film.layers.empty() && film.layers[0].isld != 0.0);
        if (!absorbing && hasImaginaryParts) continue;
        const std::vector<double> c = film.coefs(absorbing);
        double single = -1.0, batched = -1.0;
        ASSERT_EQ(0, (absorbing ? Tessancalc_imag : Tessancalc)(c.data(), q, tessan::kNoBlock, &single));
        ASSERT_EQ(0, (absorbing ? TessanCalc_ImagAll : TessanCalcAll)(c.data(), &batched, &q, 1, -1, 0, 0));
        EXPECT_NEAR(single, expected, 1e-12 * expected) << film.name << " absorbing " << absorbing << " q " << q;
        EXPECT_NEAR(batched, expected, 1e-12 * expected) << film.name << " absorbing " << absorbing << " q " << q;
    }
}

Film smooth(double sldBacking, double isldBacking, std::vector<fixtures::Layer> layers = {}) {
    return {"smooth", 1.0, 0.0, 0.0, sldBacking, isldBacking, 0.0, 0.0, layers, {}, {}};
}

TEST(Physics, SmoothInterfaceIsFresnel) {
    const struct { double sld, isld; } backings[] = {{2.07, 0.0}, {-0.56, 0.0}, {6.36, 2e-7}, {4.0, 3e-6}};
    for (const auto& b : backings) {
        for (double q : {0.003, 0.008, 0.0125, 0.02, 0.05, 0.2}) {
            const Complex r = fresnel(waveVector(q, 0, 0), waveVector(q, b.sld, b.isld));
            expectReflectivity(smooth(b.sld, b.isld), q, std::norm(r));
        }
    }
}

// A rough interface: the Fresnel coefficient damped by exp(-2 sigma^2 k0 k1); fres is
// that factor for any pair of complex wave vectors.
TEST(Physics, RoughInterfaceIsDampedFresnel) {
    for (double sigma : {0.0, 3.0, -8.0}) {
        Film film = smooth(2.07, 0.0);
        film.roughnessBacking = sigma;
        for (double q : {0.005, 0.02, 0.1, 0.25}) {
            const Complex k0 = waveVector(q, 0, 0), k1 = waveVector(q, 2.07, 0);
            expectReflectivity(film, q, std::norm(fresnel(k0, k1) * std::exp(-2 * sigma * sigma * k0 * k1)));
        }
    }
    const Complex ka(0.03, -2e-4), kb(0.011, 0.007);
    const Complex expected = fresnel(ka, kb) * std::exp(-2.0 * 4.5 * 4.5 * ka * kb);
    const MyComplexNumber::MyComplex r = fres({ka.real(), ka.imag()}, {kb.real(), kb.imag()}, 4.5);
    EXPECT_NEAR(r.re, expected.real(), 1e-15);
    EXPECT_NEAR(r.im, expected.imag(), 1e-15);
}

// r = (r01 + r12 e^(2 i k1 d)) / (1 + r01 r12 e^(2 i k1 d)), across the film's critical
// edge and the substrate's, for plain and absorbing films. Under an absorbing film a
// non-absorbing substrate below its edge must take the decaying wave, exactly as a
// substrate with a trace of absorption does.
TEST(Physics, SmoothFilmIsTheAirySum) {
    const struct { double sld, isld, d, isldBacking; } films[] = {
        {9.41, 0.0, 120.0, 0.0}, {-1.95, 0.0, 80.0, 0.0}, {6.0, 4e-6, 150.0, 0.0}, {6.0, 4e-6, 150.0, 1e-15}, {2.0, 1e-7, 400.0, 0.0}};
    for (const auto& f : films) {
        const Film film = smooth(2.07, f.isldBacking, {{f.d, f.sld, f.isld, 0.0, 0.0}});
        for (double q = 0.002; q < 0.3; q *= 1.07) {
            const Complex k0 = waveVector(q, 0, 0), k1 = waveVector(q, f.sld, f.isld),
                          k2 = waveVector(q, 2.07, f.isldBacking);
            const Complex e = std::exp(Complex(0, 2) * k1 * f.d);
            const Complex r01 = fresnel(k0, k1), r12 = fresnel(k1, k2);
            expectReflectivity(film, q, std::norm((r01 + r12 * e) / (1.0 + r01 * r12 * e)));
        }
    }
}

// Below the backing's critical edge every probe is reflected, whatever the roughness
// (the damping factor then has modulus 1), and with a layer of the backing's own
// potential above it, which meets the backing with a factor 0: in every kernel, as the
// backing alone reflects.
TEST(Physics, TotalReflectionBelowTheCriticalEdge) {
    Film rough = smooth(6.36, 0.0);
    rough.name = "rough backing";
    rough.roughnessBacking = 7.0;
    rough.scale = 0.9;
    rough.background = -1e-6;
    Film likeBacking = smooth(6.36, 0.0, {{10.0, 6.36, 0.0, 0.0, 0.0}});
    likeBacking.name = "a layer like the backing";
    const std::vector<double> q = {0.001, 0.005, 0.01, 0.0175};
    for (const Film& film : {rough, likeBacking}) {
        for (const every_path::Kernel& kernel : every_path::everyKernel()) {
            const std::vector<double> r = kernel.at(film, q);
            for (size_t i = 0; i < q.size(); ++i)
                EXPECT_NEAR(r[i], film.scale + std::fabs(film.background), 1e-15)
                    << kernel.name << ", " << film.name << " at q = " << q[i];
        }
    }
}

}  // namespace
