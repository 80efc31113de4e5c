// exp, sin and cos on lanes, for the vector kernels: the same arithmetic in every lane,
// accurate to a few units in the last place, NaN in gives NaN out.
//
// Written once against a lane type L (kernels/vector/avx2_lanes.h and
// kernels/vector/avx512_lanes.h have the operations it needs), like every lane kernel.
// Everything sits in an unnamed namespace: each file that includes this compiles its own
// copy for its own instruction set.
#ifndef TESSAN_KERNELS_LANE_MATH_H
#define TESSAN_KERNELS_LANE_MATH_H

#include <cmath>

#include "kernels/vector/lane_inline.h"

namespace tessan {
namespace {

// c[first] + y c[first+2] + y^2 c[first+4] + ..., every second coefficient, by Horner's
// scheme in y, unrolled while compiling.
template <class L, int first, int n>
TESSAN_LANE_INLINE typename L::V everySecondFrom(typename L::V y, const double (&c)[n]) {
    if constexpr (first + 2 >= n) {
        return L::broadcast(c[first]);
    } else {
        return L::mulAdd(everySecondFrom<L, first + 2, n>(y, c), y, L::broadcast(c[first]));
    }
}

// c[first] + x c[first+1] + ... + x^(n-1-first) c[n-1]. The first `exact` coefficients
// by Horner's scheme, which rounds the leading terms once each; the tail beyond them,
// whose rounding errors are multiplied by x^exact, as E(x^2) + x O(x^2), its even and
// odd coefficients each by Horner's scheme: two chains of half the length, which the
// processor runs side by side. One chain of n - 1 dependent multiply-adds, each waiting
// four cycles for the one before, left the arithmetic units idle.
template <class L, int exact, int first, int n>
TESSAN_LANE_INLINE typename L::V polynomialFrom(typename L::V x, typename L::V x2, const double (&c)[n]) {
    if constexpr (first < exact) {
        return L::mulAdd(polynomialFrom<L, exact, first + 1, n>(x, x2, c), x, L::broadcast(c[first]));
    } else {
        static_assert(first + 2 <= n, "a tail of at least two coefficients");
        return L::mulAdd(everySecondFrom<L, first + 1, n>(x2, c), x, everySecondFrom<L, first, n>(x2, c));
    }
}

// c[0] + x c[1] + ... + x^(n-1) c[n-1], the first `exact` coefficients by Horner's scheme.
template <class L, int exact, int n>
TESSAN_LANE_INLINE typename L::V polynomial(typename L::V x, const double (&c)[n]) {
    return polynomialFrom<L, exact, 0, n>(x, L::mul(x, x), c);
}

// e^x. x = n ln 2 + r with |r| <= ln 2 / 2, e^r by a polynomial, and 2^n applied as
// two powers of two where needed so that results down to the smallest subnormal round
// once. Beyond the clamp the result is 0 or infinity anyway.
template <class L>
TESSAN_LANE_INLINE typename L::V laneExp(typename L::V x) {
    using V = typename L::V;
    constexpr double kLog2E = 1.4426950408889634;
    constexpr double kLn2High = 0x1.62e42fefa39efp-1;  // ln 2 rounded to double
    constexpr double kLn2Low = 0x1.abc9e3b39803fp-56;  // ln 2 - kLn2High
    // Chebyshev fit of e^r on [-ln 2 / 2, ln 2 / 2], degree 11; its error is below 4e-18.
    static constexpr double kExp[] = {0x1p0,
                                      0x1p0,
                                      0x1.0000000000011p-1,
                                      0x1.555555555555ap-3,
                                      0x1.555555554f0cfp-5,
                                      0x1.111111110f225p-7,
                                      0x1.6c16c187fbe02p-10,
                                      0x1.a01a01b14378fp-13,
                                      0x1.a01991ac8730ap-16,
                                      0x1.71ddf5749d126p-19,
                                      0x1.28b4057f44145p-22,
                                      0x1.af631d0059becp-26};
    // Where every lane has n = 0 the reduction below leaves x as it is (x - 0 c is x
    // exactly) and the power of two is 1: the polynomial alone is the same result.
    if (L::all(L::less(L::abs(x), L::broadcast(0.34)))) return polynomial<L, 3>(x, kExp);
    x = L::clamp(x, L::broadcast(-746.0), L::broadcast(710.0));
    const V n = L::roundToInteger(L::mul(x, L::broadcast(kLog2E)));
    // With a single rounding x - n ln2_high is exact here; the low part is then small.
    V r = L::negMulAdd(n, L::broadcast(kLn2High), x);
    r = L::negMulAdd(n, L::broadcast(kLn2Low), r);
    const V p = polynomial<L, 3>(r, kExp);
    // One power of two is exact wherever the result is normal, and the same as two;
    // only a group with a subnormal result (n < -1021) needs the second.
    if (!L::any(L::less(n, L::broadcast(-1021.0)))) return L::mul(p, L::exp2Integer(n));
    const V half = L::floor(L::mul(n, L::broadcast(0.5)));
    return L::mul(L::mul(p, L::exp2Integer(half)), L::exp2Integer(L::sub(n, half)));
}

// e^x for |x| < 2^-10 by its Taylor polynomial of degree 5, within 2e-21: the
// attenuation of weakly absorbing layers and small roughness exponents need no more.
template <class L>
TESSAN_LANE_INLINE typename L::V expOfTiny(typename L::V x) {
    static constexpr double kTaylor[] = {1.0, 1.0, 0.5, 1.0 / 6, 1.0 / 24, 1.0 / 120};
    return polynomial<L, 3>(x, kTaylor);
}

// e^x for arguments that are mostly tiny: those below 2^-10 by their own polynomial,
// in every group, so that a lane's result does not depend on the arguments of the
// others; the others as laneExp has them.
template <class L>
TESSAN_LANE_INLINE typename L::V laneExpMostlyTiny(typename L::V x) {
    const typename L::Mask tiny = L::less(L::abs(x), L::broadcast(0x1p-10));
    if (L::all(tiny)) return expOfTiny<L>(x);
    const typename L::V e = laneExp<L>(x);
    return L::any(tiny) ? L::select(tiny, expOfTiny<L>(x), e) : e;
}

template <class L>
struct LaneSinCos {
    typename L::V sin, cos;
};

// The library's sin and cos in every lane. Cold and out of line, and given only x: the
// values of the caller's loop then stay in registers on its usual way, and are saved
// around the call only on this one.
template <class L>
__attribute__((cold, noinline)) LaneSinCos<L> librarySinCos(typename L::V x) {
    double arguments[L::kWidth], sines[L::kWidth], cosines[L::kWidth];
    L::store(arguments, x);
    for (int j = 0; j < L::kWidth; ++j) {
        sines[j] = std::sin(arguments[j]);
        cosines[j] = std::cos(arguments[j]);
    }
    return {L::load(sines), L::load(cosines)};
}

// sin x and cos x together. x = n pi/2 + r with |r| <= pi/4, pi/2 in three parts (x - n
// times the first part is exact), accurate for |x| below 2^50; sin r and cos r by
// polynomials, then the quadrant n mod 4 swaps and negates them. Larger arguments
// (absurd thicknesses or Q) take the library's functions.
template <class L>
TESSAN_LANE_INLINE LaneSinCos<L> laneSinCos(typename L::V x) {
    using V = typename L::V;
    constexpr double kTwoOverPi = 0.63661977236758138;
    constexpr double kHalfPi1 = 0x1.921fb54442d18p0;    // pi/2 rounded to double
    constexpr double kHalfPi2 = 0x1.1a62633145c07p-54;  // the next 53 bits
    constexpr double kHalfPi3 = -0x1.f1976b7ed8fbcp-110;
    // sin r = r + r^3 S(r^2), cos r = 1 + r^2 C(r^2): Chebyshev fits of S and C on
    // [0, (pi/4)^2], errors below 1e-17 in sin r and cos r.
    static constexpr double kSin[] = {-0x1.5555555555555p-3, 0x1.1111111110bb2p-7,
                                      -0x1.a01a019e83aaep-13, 0x1.71de37968a100p-19,
                                      -0x1.ae600b02b6262p-26, 0x1.5e0b19f8b1451p-33};
    static constexpr double kCos[] = {-0x1p-1,
                                      0x1.5555555555551p-5,
                                      -0x1.6c16c16c15d79p-10,
                                      0x1.a01a019de131fp-16,
                                      -0x1.27e4f8e4a2e74p-22,
                                      0x1.1eea7f259b344p-29,
                                      -0x1.8ff9d439a204ap-37};
    const V size = L::abs(x);
    // As for laneExp: where every lane is in quadrant 0 the reduction is exact and
    // changes nothing.
    if (L::all(L::less(size, L::broadcast(0.78)))) {
        const V x2 = L::mul(x, x);
        return {L::mulAdd(L::mul(x, x2), polynomial<L, 1>(x2, kSin), x),
                L::mulAdd(x2, polynomial<L, 1>(x2, kCos), L::broadcast(1.0))};
    }
    const V n = L::roundToInteger(L::mul(x, L::broadcast(kTwoOverPi)));
    V r = L::negMulAdd(n, L::broadcast(kHalfPi1), x);
    r = L::negMulAdd(n, L::broadcast(kHalfPi2), r);
    r = L::negMulAdd(n, L::broadcast(kHalfPi3), r);
    const V r2 = L::mul(r, r);
    const V s = L::mulAdd(L::mul(r, r2), polynomial<L, 1>(r2, kSin), r);
    const V c = L::mulAdd(r2, polynomial<L, 1>(r2, kCos), L::broadcast(1.0));
    // Quadrant q = n mod 4: sin x = (s, c, -s, -c), cos x = (c, -s, -c, s).
    const typename L::Mask odd = L::bitSet(n, 0);
    const typename L::Mask upperHalf = L::bitSet(n, 1);
    const V sinValue = L::negateWhere(upperHalf, L::select(odd, c, s));
    const V cosValue = L::negateWhere(L::exclusive(odd, upperHalf), L::select(odd, s, c));
    const typename L::Mask beyond = L::greaterEqual(size, L::broadcast(0x1p50));
    if (__builtin_expect(L::any(beyond), 0)) {
        const LaneSinCos<L> library = librarySinCos<L>(x);
        return {L::select(beyond, library.sin, sinValue), L::select(beyond, library.cos, cosValue)};
    }
    return {sinValue, cosValue};
}

// sin x = x + x^3 (-1/6 + x^2/120) and cos x = 1 + x^2 (-1/2 + x^2/24) for |x| < 2^-10,
// within 2e-21: the turn of the roughness factor in weakly absorbing media.
template <class L>
TESSAN_LANE_INLINE LaneSinCos<L> sinCosOfTiny(typename L::V x) {
    const typename L::V x2 = L::mul(x, x);
    return {L::mulAdd(L::mul(x, x2), L::mulAdd(x2, L::broadcast(1.0 / 120), L::broadcast(-1.0 / 6)), x),
            L::mulAdd(x2, L::mulAdd(x2, L::broadcast(1.0 / 24), L::broadcast(-0.5)), L::broadcast(1.0))};
}

// sin x and cos x for arguments that are mostly tiny, as laneExpMostlyTiny.
template <class L>
TESSAN_LANE_INLINE LaneSinCos<L> laneSinCosMostlyTiny(typename L::V x) {
    const typename L::Mask tiny = L::less(L::abs(x), L::broadcast(0x1p-10));
    if (L::all(tiny)) return sinCosOfTiny<L>(x);
    const LaneSinCos<L> sc = laneSinCos<L>(x);
    if (!L::any(tiny)) return sc;
    const LaneSinCos<L> ofTiny = sinCosOfTiny<L>(x);
    return {L::select(tiny, ofTiny.sin, sc.sin), L::select(tiny, ofTiny.cos, sc.cos)};
}

}  // namespace
}  // namespace tessan

#endif
