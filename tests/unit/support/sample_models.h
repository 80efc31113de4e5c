// Coefficient waves of realistic films shared by the driver tests.
#ifndef TESSAN_TESTS_UNIT_SAMPLE_MODELS_H
#define TESSAN_TESTS_UNIT_SAMPLE_MODELS_H

#include <cstdint>
#include <vector>

namespace samples {

// Real-SLD layout: N rough layers alternating between a polymer-like and an
// oxide-like SLD, partly solvated, on silicon under D2O-like backing.
inline std::vector<double> realFilm(int layers, double background = 2e-7) {
    std::vector<double> c = {double(layers), 1.0, 2.07, 6.36, background, 3.0};
    for (int k = 1; k <= layers; ++k) {
        c.insert(c.end(), {25.0 + 7.0 * k, k % 2 ? 1.47 : 3.47, k % 3 ? 5.0 : 0.0, 2.0 + 0.5 * k});
    }
    return c;
}

// Absorbing layout: the same stack with small imaginary SLDs.
inline std::vector<double> absorbingFilm(int layers, double background = 2e-7) {
    std::vector<double> c = {double(layers), 1.0, 0.0, 0.0, 2.07, 1e-8, background, 3.0};
    for (int k = 1; k <= layers; ++k) {
        c.insert(c.end(), {30.0 + 5.0 * k, k % 2 ? 4.5 : 9.4, 2e-7 * k, 2.5 + 0.3 * k});
    }
    return c;
}

// Magnetic layout: nuclear and magnetic SLDs per layer.
inline std::vector<double> magneticFilm(int layers) {
    std::vector<double> c = {double(layers), 1.0, 0.0, 0.0, 2.07, 0.0, 1e-7, 3.0};
    for (int k = 1; k <= layers; ++k) {
        c.insert(c.end(), {40.0 + 3.0 * k, k % 2 ? 8.0 : 3.0, k % 2 ? 2.0 : 0.0, 3.0});
    }
    return c;
}

// Q from qmin to qmax, 1/Angstrom.
inline std::vector<double> qRange(int64_t n, double qmin = 0.005, double qmax = 0.3) {
    std::vector<double> q(n);
    for (int64_t i = 0; i < n; ++i) q[i] = qmin + (qmax - qmin) * double(i) / double(n > 1 ? n - 1 : 1);
    return q;
}

}  // namespace samples

#endif
