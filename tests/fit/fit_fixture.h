// The built plug-in loaded once per test program, and synthetic measurements of known
// films with seeded Gaussian noise.
#ifndef TESSAN_TESTS_FIT_FIT_FIXTURE_H
#define TESSAN_TESTS_FIT_FIT_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fit/evaluation/model_call.h"
#include "fit/problem/problem.h"
#include "standin/standin_host.h"

namespace fit_fixture {

struct Loaded {
    tessan::standin::Host host;
    std::unique_ptr<tessan::standin::Plugin> plugin;
};

// Loaded on first use; unloaded (with the clean-up message that stops the plug-in's
// worker threads) when the test program's environment is torn down.
Loaded& loaded();

inline const tessan::fit::FitFunction& function(const char* name = "TessanAll") {
    std::string why;
    return *tessan::fit::findFitFunction(name, &why);
}

// Q evenly from qmin to qmax, 1/Å.
inline std::vector<double> qGrid(size_t n, double qmin, double qmax) {
    std::vector<double> q(n);
    for (size_t i = 0; i < n; ++i) q[i] = qmin + (qmax - qmin) * double(i) / double(n - 1);
    return q;
}

// Silicon | air with one layer: scale, background, thickness, SLD, roughness of the
// layer, roughness of the silicon.
inline std::vector<double> oneLayerFilm(double thickness = 120.0, double sld = 4.2,
                                        double roughness = 4.0, double roughnessBacking = 3.0,
                                        double scale = 1.0, double background = 2e-7) {
    return {1, scale, 0.0, 2.07, background, roughnessBacking, thickness, sld, 0.0, roughness};
}

// A measurement of `truth` at q: R drawn from a Gaussian around the model with
// dR = 3 % of R + 1e-7, from a fixed seed. The host side is the truth's; the returned
// measurement starts from `start` with the default host side.
inline tessan::fit::Measurement synthetic(const std::vector<double>& truth,
                                          const std::vector<double>& start,
                                          const std::vector<double>& q,
                                          const tessan::fit::HostSide& truthSide,
                                          unsigned seed) {
    Loaded& l = loaded();
    std::vector<double> model;
    const int code = tessan::fit::computeModel(*l.plugin, function(), truth, q, {},
                                               truthSide, &model);
    EXPECT_EQ(code, 0);
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    tessan::fit::Measurement m;
    m.function = &function();
    m.coefficients = start;
    m.q = q;
    for (double value : model) {
        const double dr = 0.03 * value + 1e-7;
        m.r.push_back(value + dr * gauss(engine));
        m.dr.push_back(dr);
    }
    m.source = "synthetic";
    return m;
}

}  // namespace fit_fixture

#endif
