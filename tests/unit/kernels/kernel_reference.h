// An independent reference for the kernel tests: the stack written out as a plain
// list of media (every block copy spelled out) and evaluated by the Parratt
// recursion in long double, with the same sign conventions as the kernels:
// evanescent wave vectors on the positive imaginary axis, phase exp(-2ikd).
#ifndef TESSAN_TESTS_UNIT_KERNEL_REFERENCE_H
#define TESSAN_TESTS_UNIT_KERNEL_REFERENCE_H

#include <cmath>
#include <complex>
#include <vector>

namespace reference {

using Complex = std::complex<long double>;

// Potentials in 1/A^2 relative to the fronting medium; roughness is that of the
// interface on the medium's fronting side.
struct Medium {
    Complex potential;
    long double thickness;
    long double roughness;
};

struct Block {
    int layers = 0;  // M
    int after = 0;   // a
    int copies = 0;  // R
};

constexpr long double kFourPi = 12.566370614359172L;

// The media of a coefficient array, block included (written out) when one is given
// that fits the stack. absorbing selects the layout with imaginary SLDs.
inline std::vector<Medium> writeOut(const std::vector<double>& c, bool absorbing, Block block = {}) {
    const int header = absorbing ? 8 : 6;
    const int n = int(c[0]);
    const long double front = c[2], ifront = absorbing ? c[3] : 0.0L;
    const long double back = absorbing ? c[4] : c[3], iback = absorbing ? c[5] : 0.0L;
    auto layer = [&](int index) {  // index 0 is the first entry after the header
        const double* e = &c[header + 4 * index];
        long double sld = e[1], isld = 0.0L;
        if (absorbing) {
            isld = e[2];
        } else {
            const long double solventShare = e[2] / 100.0L;
            sld = solventShare * back + (1.0L - solventShare) * sld;
        }
        return Medium{kFourPi * Complex(1e-6L * (sld - front), isld - ifront), std::fabs((long double)e[0]),
                      (long double)e[3]};
    };
    std::vector<Medium> media{{Complex(0.0L), 0.0L, 0.0L}};
    const bool inserted = block.layers >= 1 && block.copies >= 1 && block.after >= 0 && block.after <= n;
    for (int k = 1; k <= n; ++k) {
        media.push_back(layer(k - 1));
        if (inserted && k == block.after) {
            for (int copy = 0; copy < block.copies; ++copy)
                for (int j = 0; j < block.layers; ++j) media.push_back(layer(n + j));
        }
    }
    if (inserted && block.after == 0) {
        std::vector<Medium> blockMedia;
        for (int copy = 0; copy < block.copies; ++copy)
            for (int j = 0; j < block.layers; ++j) blockMedia.push_back(layer(n + j));
        media.insert(media.begin() + 1, blockMedia.begin(), blockMedia.end());
    }
    media.push_back({kFourPi * Complex(1e-6L * (back - front), iback - ifront), 0.0L,
                     (long double)c[header - 1]});
    return media;
}

inline Complex waveVector(long double q, Complex potential) {
    // 0 - Im V keeps +0 on the real axis, so the root of a negative real lies on +i.
    return std::sqrt(Complex(q * q / 4.0L - potential.real(), 0.0L - potential.imag()));
}

// Reflection amplitude at q.
inline Complex amplitude(const std::vector<Medium>& media, long double q) {
    const size_t last = media.size() - 1;
    std::vector<Complex> k;
    for (const Medium& m : media) k.push_back(waveVector(q, m.potential));
    auto factor = [&](size_t i) {  // interface between media i and i + 1
        const long double s = media[i + 1].roughness;
        return (k[i] - k[i + 1]) / (k[i] + k[i + 1]) * std::exp(-2.0L * s * s * k[i] * k[i + 1]);
    };
    Complex r = factor(last - 1);
    for (size_t i = last - 1; i-- > 0;) {
        const Complex phase = std::exp(Complex(0.0L, -2.0L) * k[i + 1] * media[i + 1].thickness);
        r = (factor(i) + r * phase) / (1.0L + factor(i) * r * phase);
    }
    return r;
}

inline long double reflectivity(const std::vector<Medium>& media, long double q) {
    return std::norm(amplitude(media, q));
}

// scale * |r|^2 + |background| for a coefficient array.
inline long double value(const std::vector<double>& c, bool absorbing, long double q, Block block = {}) {
    const long double scale = c[1], background = std::fabs(c[absorbing ? 6 : 4]);
    return scale * reflectivity(writeOut(c, absorbing, block), q) + background;
}

}  // namespace reference

#endif
