// The films the benchmarks compute: N rough nickel/titanium-like layers on silicon, in
// the real-SLD layout (partly solvated) and in the absorbing layout.
#ifndef TESSAN_BENCH_BENCH_FILMS_H
#define TESSAN_BENCH_BENCH_FILMS_H

#include <vector>

inline std::vector<double> realFilm(int layers) {
    std::vector<double> c = {double(layers), 1.0, 0.0, 2.07, 1e-7, 3.0};
    for (int k = 1; k <= layers; ++k) {
        const bool nickel = k % 2 == 1;
        c.insert(c.end(), {nickel ? 60.0 : 40.0, nickel ? 9.41 : -1.95, k % 3 == 0 ? 10.0 : 0.0,
                           3.0 + 0.1 * (k % 7)});
    }
    return c;
}

// The same film with every layer's SLD its own (nickel's and titanium's shifted by
// 0.001 per layer), so that no medium repeats another's potential.
inline std::vector<double> realFilmDistinct(int layers) {
    std::vector<double> c = realFilm(layers);
    for (int k = 1; k <= layers; ++k) c[6 + 4 * (k - 1) + 1] += 0.001 * k;
    return c;
}

// The same film with one roughness, 3 A, at every interface: a multilayer of repeated
// interfaces.
inline std::vector<double> realFilmOneRoughness(int layers) {
    std::vector<double> c = realFilm(layers);
    for (int k = 1; k <= layers; ++k) c[6 + 4 * (k - 1) + 3] = 3.0;
    return c;
}

inline std::vector<double> absorbingFilmLayout(int layers) {
    std::vector<double> c = {double(layers), 1.0, 0.0, 0.0, 2.07, 4.7e-9, 1e-7, 3.0};
    for (int k = 1; k <= layers; ++k) {
        const bool nickel = k % 2 == 1;
        c.insert(c.end(), {nickel ? 60.0 : 40.0, nickel ? 9.41 : -1.95, nickel ? 2.9e-8 : 1.6e-7,
                           3.0 + 0.1 * (k % 7)});
    }
    return c;
}

#endif
