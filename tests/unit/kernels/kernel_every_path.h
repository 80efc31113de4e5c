// Every characteristic-matrix kernel behind one signature, for the tests that hold
// all of them to the same result: the single-Q kernels and the batch kernels on each
// path, in both coefficient layouts.
#ifndef TESSAN_TESTS_UNIT_KERNEL_EVERY_PATH_H
#define TESSAN_TESTS_UNIT_KERNEL_EVERY_PATH_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/kernels/kernel_fixtures.h"
#include "kernels/batch/batch.h"
#include "kernels/batch/batch_paths.h"
#include "kernels/scalar/single_q.h"

namespace every_path {

using fixtures::Film;
using Values = std::vector<double>;

struct Kernel {
    std::string name;
    bool absorbing;
    // Reflectivities at every q, with the block placed as the film says.
    std::function<Values(const Film& film, const Values& q)> at;
};

using BatchKernel = int (*)(const double*, double*, const double*, int64_t, int32_t, int32_t, int32_t);

inline Kernel batchKernel(std::string name, bool absorbing, BatchKernel kernel) {
    return {std::move(name), absorbing, [absorbing, kernel](const Film& film, const Values& q) {
                const Values c = film.coefs(absorbing);
                const tessan::MultilayerBlock b = film.blockParameters();
                Values r(q.size(), -1.0);
                EXPECT_EQ(0, kernel(c.data(), r.data(), q.data(), int64_t(q.size()), b.mullayers,
                                    b.appendlayer, b.mulrep));
                return r;
            }};
}

inline Kernel singleQKernel(std::string name, bool absorbing) {
    return {std::move(name), absorbing, [absorbing](const Film& film, const Values& q) {
                const Values c = film.coefs(absorbing);
                Values r(q.size(), -1.0);
                for (size_t i = 0; i < q.size(); ++i) {
                    EXPECT_EQ(0, (absorbing ? Tessancalc_imag : Tessancalc)(c.data(), q[i],
                                                                            film.blockParameters(), &r[i]));
                }
                return r;
            }};
}

// Every characteristic-matrix kernel, each layout on each path.
inline std::vector<Kernel> everyKernel() {
    std::vector<Kernel> k = {singleQKernel("Tessancalc", false), singleQKernel("Tessancalc_imag", true),
                             batchKernel("scalar TessanCalcAll", false, TessanCalcAllScalar),
                             batchKernel("scalar TessanCalc_ImagAll", true, TessanCalc_ImagAllScalar)};
    if (avx2Available()) {
        k.push_back(batchKernel("AVX2 TessanCalcAll", false, TessanCalcAllAvx2));
        k.push_back(batchKernel("AVX2 TessanCalc_ImagAll", true, TessanCalc_ImagAllAvx2));
    }
    if (avx512Available()) {
        k.push_back(batchKernel("AVX-512 TessanCalcAll", false, TessanCalcAllAvx512));
        k.push_back(batchKernel("AVX-512 TessanCalc_ImagAll", true, TessanCalc_ImagAllAvx512));
    }
    return k;
}

}  // namespace every_path

#endif
