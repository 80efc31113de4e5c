// A high-precision yardstick for long stacks and long repeated blocks: the
// characteristic-matrix product in __float128 (113-bit significand, exponents to
// 2^16383), renormalised by exact powers of two, with the block's copies formed by
// binary powering of its repeat unit. Real potentials only.
//
// The potentials are those the layer model defines from the coefficients, rounded to
// double as every kernel forms them; from there on everything is in __float128, so
// the comparison measures the kernels' wave vectors, factors and products.
#ifndef TESSAN_TESTS_UNIT_QUAD_STACK_REFERENCE_H
#define TESSAN_TESTS_UNIT_QUAD_STACK_REFERENCE_H

#include <quadmath.h>

#include <cstdint>
#include <vector>

#include "kernels/model/layer_model.h"

namespace quad_reference {

using Real = __float128;

struct Complex {
    Real re = 0, im = 0;
};

inline Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
inline Complex operator*(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Complex operator/(Complex a, Complex b) {
    const Real n = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / n, (a.im * b.re - a.re * b.im) / n};
}
inline Complex expOf(Complex z) { return {expq(z.re) * cosq(z.im), expq(z.re) * sinq(z.im)}; }

// A medium: potential (1/A^2, as the kernels form it), thickness (A) and the roughness
// (A) of the interface on its fronting side.
struct Medium {
    double potential;
    Real thickness, roughness;
};

// Media 0..a, the block's M layers repeated `copies` times, then media a+1..N+1.
struct Stack {
    std::vector<Medium> top, block, bottom;
    int64_t copies = 0;
};

// The stack a real-SLD coefficient array describes, the block inserted after layer
// `after` when `copies` >= 1 and it lies within the stack.
inline Stack stackOf(const std::vector<double>& c, int blockLayers = 0, int after = 0, int64_t copies = 0) {
    namespace layout = tessan::real_layout;
    const int n = int(c[0]);
    auto medium = [&](int k) {
        return Medium{layout::layerPotential(c[layout::sld(k)], c[layout::solvent(k)], c[layout::kSldBacking],
                                             c[layout::kSldFronting]),
                      fabsq(Real(c[layout::thickness(k)])), Real(c[layout::roughness(k)])};
    };
    Stack s;
    const bool inserted = blockLayers >= 1 && copies >= 1 && after <= n;
    const int split = inserted ? after : n;
    s.top.push_back({0.0, 0, 0});
    for (int k = 1; k <= split; ++k) s.top.push_back(medium(k));
    for (int k = split + 1; k <= n; ++k) s.bottom.push_back(medium(k));
    s.bottom.push_back({layout::backingPotential(c[layout::kSldBacking], c[layout::kSldFronting]), 0,
                        Real(c[layout::kRoughnessBacking])});
    if (inserted) {
        for (int j = 0; j < blockLayers; ++j) s.block.push_back(medium(n + 1 + j));
        s.copies = copies;
    }
    return s;
}

struct Matrix {
    Complex m00{1, 0}, m01, m10, m11{1, 0};
};

inline Matrix operator*(const Matrix& a, const Matrix& b) {
    return {a.m00 * b.m00 + a.m01 * b.m10, a.m00 * b.m01 + a.m01 * b.m11,
            a.m10 * b.m00 + a.m11 * b.m10, a.m10 * b.m01 + a.m11 * b.m11};
}

// Divides the matrix by the power of two of its largest part: exact.
inline Matrix normalised(Matrix p) {
    Real largest = 0;
    for (const Complex* z : {&p.m00, &p.m01, &p.m10, &p.m11})
        largest = fmaxq(largest, fmaxq(fabsq(z->re), fabsq(z->im)));
    if (largest == 0) return p;
    int e = 0;
    frexpq(largest, &e);
    for (Complex* z : {&p.m00, &p.m01, &p.m10, &p.m11}) *z = {ldexpq(z->re, -e), ldexpq(z->im, -e)};
    return p;
}

class Evaluation {
public:
    explicit Evaluation(double q) : h_(Real(q) * Real(q) / 4) {}

    Complex waveVector(double potential) const {
        const Real x = h_ - Real(potential);
        if (x < 0) return {0, sqrtq(-x)};
        return {sqrtq(x), 0};
    }

    // C of medium `above` over the interface into `below`, multiplied by
    // e^(-|Im k| d) so that it stays bounded (a common factor).
    Matrix layer(const Medium& above, const Medium& below, bool fronting) const {
        const Complex ka = waveVector(above.potential), kb = waveVector(below.potential);
        const Real gamma = -2 * below.roughness * below.roughness;
        const Complex r = (ka - kb) / (ka + kb) * expOf(ka * kb * Complex{gamma, 0});
        Complex beta{1, 0}, inverse{1, 0};
        if (!fronting) {
            const Real d = above.thickness, c = cosq(d * ka.re), s = sinq(d * ka.re);
            const Real decay = expq(-2 * d * fabsq(ka.im));
            beta = {decay * c, decay * s};
            inverse = {c, -s};
        }
        return {beta, r * beta, r * inverse, inverse};
    }

private:
    Real h_;
};

// U^count, by binary powering, normalised throughout.
inline Matrix power(Matrix u, int64_t count) {
    Matrix result;
    for (u = normalised(u); count > 0; count >>= 1) {
        if (count & 1) result = normalised(result * u);
        u = normalised(u * u);
    }
    return result;
}

// |r|^2 of the stack at q.
inline Real reflectivity(const Stack& s, double q) {
    const Evaluation at(q);
    std::vector<Medium> media = s.top;
    const size_t blockFirst = media.size();
    if (s.copies >= 1) media.insert(media.end(), s.block.begin(), s.block.end());
    media.insert(media.end(), s.bottom.begin(), s.bottom.end());

    Matrix p;
    for (size_t i = 0; i + 1 < media.size(); ++i) {
        if (s.copies >= 1 && i == blockFirst) {
            Matrix unit;
            const size_t m = s.block.size();
            for (size_t j = 0; j < m; ++j) unit = normalised(unit * at.layer(s.block[j], s.block[(j + 1) % m], false));
            p = normalised(p * power(unit, s.copies - 1));
        }
        p = normalised(p * at.layer(media[i], media[i + 1], i == 0));
    }
    const Real p10 = p.m10.re * p.m10.re + p.m10.im * p.m10.im;
    return p10 / (p.m00.re * p.m00.re + p.m00.im * p.m00.im);
}

}  // namespace quad_reference

#endif
