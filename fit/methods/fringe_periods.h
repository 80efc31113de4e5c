// The fringe periods of a measured curve. Above the critical edge each pair of
// interfaces a distance D apart adds to R Q^4 a modulation cos(Q D) (Kiessig fringes),
// so the Fourier transform of R Q^4 over Q, relative to its smooth decay, peaks at every
// layer's thickness and at the sums of adjacent layers' (the Patterson function of the
// SLD gradient). Pure functions of their arguments.
#ifndef TESSAN_FIT_METHODS_FRINGE_PERIODS_H
#define TESSAN_FIT_METHODS_FRINGE_PERIODS_H

#include <cstddef>
#include <vector>

namespace tessan::fit {

struct FringeSpectrum {
    std::vector<double> distance;   // Å, evenly spaced from `step`
    std::vector<double> amplitude;  // |transform|, the largest peak 1
    double width = 0.0;  // Å: 2 pi / (Q span), the resolution of a peak
};

struct FringePeak {
    double distance;   // Å, interpolated between grid points
    double amplitude;  // relative to the largest, in (0, 1]
};

// The spectrum of R(Q) (measured Q in 1/Å, ascending) out to maxDistance (Å), cut at
// the Nyquist distance of the Q spacing, pi / (median dQ). Only points above the critical
// edge count: Q above 1.3 times the first Q where R falls to half its first value. The
// smooth decay is a quadratic in Q fitted to log(R Q^4), the transform taken of
// R Q^4 / decay - 1 under a Hann window. At most 4096 points (every k-th of a longer
// curve) and 4096 distances enter. Empty when fewer than 16 points remain or R is not
// positive there.
FringeSpectrum fringeSpectrum(const std::vector<double>& q, const std::vector<double>& r,
                              double maxDistance);

// Local maxima of at least `floor` of the largest, largest first, at most `count`.
std::vector<FringePeak> fringePeaks(const FringeSpectrum& spectrum, double floor, size_t count);

}  // namespace tessan::fit

#endif
