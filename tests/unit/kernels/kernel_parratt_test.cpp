// The Parratt kernels: the same reflectivity as the characteristic-matrix kernel at
// every Q, the amplitude itself against the long double reference, and the counts
// they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/unit/kernels/kernel_fixtures.h"
#include "tests/unit/kernels/kernel_reference.h"
#include "kernels/batch/batch.h"
#include "kernels/scalar/parratt.h"

namespace {

using fixtures::Film;
using Values = std::vector<double>;

Values run(int (*kernel)(const double*, double*, const double*, int64_t), const Values& c, const Values& q) {
    Values out(q.size(), -7.0);
    EXPECT_EQ(0, kernel(c.data(), out.data(), q.data(), int64_t(q.size())));
    return out;
}

// Nickel 100 A on titanium 100 A on silicon: a propagating medium under a layer that
// is evanescent below Q ~ 0.022 1/A.
Film nickelOnTitanium() {
    return {"Ni/Ti/Si", 1.0, 0.0, 0.0, 2.07, 0.0, 0.0, 3.0,
            {{100.0, 9.41, 0.0, 0.0, 4.0}, {100.0, -1.95, 0.0, 0.0, 5.0}}, {}, {}};
}

std::vector<Film> parrattModels() {
    Film thick = nickelOnTitanium();
    thick.name = "nickel far below its edge";
    thick.layers[0].thickness = 50000.0;  // e^(2 kappa d) would overflow
    Film absolute = fixtures::roughFilm();
    absolute.name = "rough film, fronting SLD 0";
    absolute.background = 0.0;
    return {nickelOnTitanium(), absolute, thick};
}

Values fineGrid() {
    Values q;
    for (int i = 1; i <= 600; ++i) q.push_back(0.0001 * i);  // through every critical edge
    for (int i = 1; i <= 50; ++i) q.push_back(0.06 + 0.005 * i);
    return q;
}

TEST(Parratt, IntensityEqualsTheMatrixKernelAcrossCriticalEdges) {
    const Values q = fineGrid();
    for (const Film& film : parrattModels()) {
        const Values c = film.realCoefs();
        const Values parratt = run(ParrattCalcAll, c, q);
        Values matrix(q.size());
        ASSERT_EQ(0, TessanCalcAll(c.data(), matrix.data(), q.data(), int64_t(q.size()), -1, 0, 0));
        for (size_t i = 0; i < q.size(); ++i) {
            ASSERT_TRUE(std::isfinite(parratt[i])) << film.name << " at q = " << q[i];
            EXPECT_NEAR(parratt[i], matrix[i], 1e-11 * matrix[i]) << film.name << " at q = " << q[i];
        }
    }
    // The Ni/Ti case where a phase taken with conj(k) goes wrong, as a plain number.
    const Values c = nickelOnTitanium().realCoefs();
    const Values at = {0.011};
    EXPECT_NEAR(run(ParrattCalcAll, c, at)[0], double(reference::value(c, false, 0.011)), 1e-12);
    EXPECT_LT(run(ParrattCalcAll, c, at)[0], 0.3);
}

TEST(Parratt, RealPartOfTheAmplitude) {
    const Values q = fineGrid();
    for (const Film& film : {nickelOnTitanium(), fixtures::roughFilm()}) {
        const Values c = film.realCoefs();
        const Values out = run(realReflectance, c, q);
        for (size_t i = 0; i < q.size(); ++i) {
            const long double expected = reference::amplitude(reference::writeOut(c, false), q[i]).real();
            EXPECT_NEAR(out[i], double(expected), 1e-11) << film.name << " at q = " << q[i];
        }
    }
}

// Potentials of the intensity form are absolute: with a fronting SLD it is the stack
// seen from vacuum, and a fronting medium of SLD rho_F acts as a layer of it.
TEST(Parratt, AbsolutePotentialsAndRelativeOnes) {
    Film film = nickelOnTitanium();
    film.sldFronting = 2.0;
    film.background = -1e-7;
    film.scale = 0.5;
    const Values q = {0.0, 0.015, 0.04};
    const Values intensity = run(ParrattCalcAll, film.realCoefs(), q);
    const Values amplitude = run(realReflectance, film.realCoefs(), q);
    for (size_t i = 0; i < q.size(); ++i) {
        const std::vector<reference::Medium> relative = reference::writeOut(film.realCoefs(), false);
        std::vector<reference::Medium> fromVacuum = relative;
        for (reference::Medium& m : fromVacuum) m.potential += reference::kFourPi * 2e-6L;
        EXPECT_NEAR(intensity[i], 0.5 * double(reference::reflectivity(fromVacuum, q[i])) + 1e-7, 1e-12);
        EXPECT_NEAR(amplitude[i], double(reference::amplitude(relative, q[i]).real()), 1e-12);
    }
    EXPECT_EQ(-1.0, amplitude[0]);  // Q = 0 over a denser medium
}

TEST(Parratt, EdgeCases) {
    const Values q = {-0.05, 0.05};
    Values c = fixtures::roughFilm().realCoefs();
    const Values plain = run(realReflectance, c, q);
    EXPECT_EQ(plain[0], plain[1]);  // sign of Q
    Values withBlock = c;
    withBlock.insert(withBlock.end(), {NAN, NAN, NAN, NAN});  // a stored block is not read
    EXPECT_EQ(plain, run(realReflectance, withBlock, q));

    Values bare = fixtures::roughFilm().realCoefs();
    bare.resize(6);
    bare[0] = 0;
    const Values zero = {0.0};
    EXPECT_EQ(-1.0, run(realReflectance, bare, zero)[0]);
    c[4 * 1 + 3] = c[2];  // layer 1 with the fronting SLD: 0/0 at Q = 0
    c[4 * 1 + 4] = 0.0;
    EXPECT_TRUE(std::isnan(run(realReflectance, c, zero)[0]));

    for (auto kernel : {realReflectance, ParrattCalcAll}) {
        Values out = {7.0, 7.0};
        EXPECT_EQ(0, kernel(c.data(), out.data(), q.data(), 0));
        EXPECT_EQ(Values(2, 7.0), out);
        for (double count : {-1.0, -5.0, std::ldexp(1.0, 31), std::ldexp(1.0, 62)}) {
            const Values onlyTheCount = {count};  // only entry 0 may be read
            EXPECT_EQ(1, kernel(onlyTheCount.data(), out.data(), q.data(), 2)) << count;
            EXPECT_EQ(Values(2, 7.0), out) << count;
        }
    }
}

}  // namespace
