// A complex number as two doubles, real part first, passed by value.
//
// Written out rather than std::complex so that every operation is exactly the
// textbook formula: products and quotients are never rescaled or special-cased
// for infinities, which keeps the kernels' arithmetic predictable and identical
// across compilers and between the scalar and vector paths.
#ifndef TESSAN_KERNELS_MY_COMPLEX_H
#define TESSAN_KERNELS_MY_COMPLEX_H

#include <cmath>

namespace MyComplexNumber {

class MyComplex {
public:
    double re = 0.0;
    double im = 0.0;

    constexpr MyComplex() = default;
    constexpr MyComplex(double real, double imag = 0.0) : re(real), im(imag) {}

    friend constexpr MyComplex operator+(MyComplex a, MyComplex b) {
        return {a.re + b.re, a.im + b.im};
    }
    friend constexpr MyComplex operator-(MyComplex a, MyComplex b) {
        return {a.re - b.re, a.im - b.im};
    }
    friend constexpr MyComplex operator*(MyComplex a, MyComplex b) {
        return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    friend constexpr MyComplex operator*(MyComplex a, double s) { return {a.re * s, a.im * s}; }
    friend constexpr MyComplex operator*(double s, MyComplex a) { return {a.re * s, a.im * s}; }
    // a * conj(b) / |b|^2
    friend constexpr MyComplex operator/(MyComplex a, MyComplex b) {
        const double norm = b.re * b.re + b.im * b.im;
        return {(a.re * b.re + a.im * b.im) / norm, (a.im * b.re - a.re * b.im) / norm};
    }
    friend constexpr bool operator==(MyComplex a, MyComplex b) { return a.re == b.re && a.im == b.im; }
};

constexpr MyComplex conj(MyComplex z) { return {z.re, -z.im}; }

// |z|^2 = re^2 + im^2
constexpr double norm(MyComplex z) { return z.re * z.re + z.im * z.im; }

// conj(z) / |z|^2
constexpr MyComplex reciprocal(MyComplex z) {
    const double n = norm(z);
    return {z.re / n, -z.im / n};
}

// e^re * (cos im + i sin im)
inline MyComplex exp(MyComplex z) {
    const double magnitude = std::exp(z.re);
    return {magnitude * std::cos(z.im), magnitude * std::sin(z.im)};
}

}  // namespace MyComplexNumber

#endif
