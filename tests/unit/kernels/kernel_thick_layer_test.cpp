// Layers so thick that e^(|Im k| d) leaves the double range: every characteristic-
// matrix kernel stays finite and correct, against the Parratt kernel (bounded by
// construction) and the long double reference.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/kernels/kernel_fixtures.h"
#include "tests/unit/kernels/kernel_reference.h"
#include "kernels/batch/batch.h"
#include "kernels/batch/batch_paths.h"
#include "kernels/scalar/parratt.h"
#include "kernels/scalar/single_q.h"

namespace {

using fixtures::Film;
using Values = std::vector<double>;

struct Kernel {
    std::string name;
    std::function<double(const Values& c, double q)> at;
};

using BatchKernel = int (*)(const double*, double*, const double*, int64_t, int32_t, int32_t, int32_t);

Kernel batchKernel(std::string name, BatchKernel kernel) {
    return {std::move(name), [kernel](const Values& c, double q) {
                double r = -1.0;
                EXPECT_EQ(0, kernel(c.data(), &r, &q, 1, -1, 0, 0));
                return r;
            }};
}

// Every kernel of one layout: single-Q, and the batch kernel on each path.
std::vector<Kernel> kernels(bool absorbing) {
    std::vector<Kernel> k = {
        {"single-Q",
         [absorbing](const Values& c, double q) {
             double r = -1.0;
             EXPECT_EQ(0, (absorbing ? Tessancalc_imag : Tessancalc)(c.data(), q, tessan::kNoBlock, &r));
             return r;
         }},
        batchKernel("scalar batch", absorbing ? TessanCalc_ImagAllScalar : TessanCalcAllScalar)};
    if (avx2Available()) k.push_back(batchKernel("AVX2 batch", absorbing ? TessanCalc_ImagAllAvx2 : TessanCalcAllAvx2));
    return k;
}

Values qThrough(double last) {
    Values q;
    for (double x = 0.002; x < last; x *= 1.03) q.push_back(x);
    return q;
}

// 1 mm of nickel on silicon: below nickel's edge (Q < 0.022) e^(kappa d) reaches
// e^50000. Both layouts (no absorption) against the Parratt kernel.
TEST(ThickLayers, MillimetreLayerAgreesWithParratt) {
    Film film = {"1 mm Ni on Si", 1.0, 0.0, 0.0, 2.07, 0.0, 1e-7, 4.0, {{1e7, 9.41, 0.0, 0.0, 3.0}}, {}, {}};
    const Values q = qThrough(0.1);
    Values parratt(q.size());
    ASSERT_EQ(0, ParrattCalcAll(film.realCoefs().data(), parratt.data(), q.data(), int64_t(q.size())));
    for (bool absorbing : {false, true}) {
        const Values c = film.coefs(absorbing);
        for (const Kernel& k : kernels(absorbing)) {
            for (size_t i = 0; i < q.size(); ++i) {
                EXPECT_NEAR(k.at(c, q[i]), parratt[i], 1e-9 * parratt[i])
                    << k.name << (absorbing ? " (absorbing layout)" : "") << " at q = " << q[i];
            }
        }
    }
}

// 10 um of an X-ray-absorbing film on silicon (X-ray SLDs): e^(d |Im k|) up to e^1600,
// against the long double reference, which holds such numbers.
TEST(ThickLayers, AbsorbingTenMicronFilmAgreesWithTheReference) {
    const Film film = {"10 um film", 1.0, 0.0, 0.0, 20.1, 4.6e-7, 0.0, 3.0, {{1e5, 36.0, 2.5e-6, 0.0, 5.0}}, {}, {}};
    const Values c = film.absorbingCoefs();
    const Values q = qThrough(0.3);
    for (const Kernel& k : kernels(true)) {
        for (double x : q) {
            const double expected = double(reference::value(c, true, x));
            EXPECT_NEAR(k.at(c, x), expected, 1e-10 * expected) << k.name << " at q = " << x;
        }
    }
}

}  // namespace
