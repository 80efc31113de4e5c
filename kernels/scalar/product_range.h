// Keeping a running product of characteristic matrices inside the double range.
//
// The reflectivity |P10|^2 / |P00|^2 does not change when P is multiplied by a common
// factor, so P may be rescaled at any time. Over thousands of layers below a critical
// edge the product shrinks by a roughly constant factor per layer, and at a Bragg peak
// it grows, until the entries underflow to 0 or overflow. Whenever the largest entry
// leaves [2^-256, 2^256], P is divided by the power of two of that entry: exact, as
// long as no entry becomes subnormal, which happens only to entries 2^-1022 times
// smaller than the largest, too small to reach the reflectivity. A product that stays
// inside the range is never touched.
//
// A long repeated block is applied by binary powering of its repeat unit U: about
// 2 log2(R) matrix products instead of R. Up to kSequentialCopies copies the plain
// sequential product is kept, which is the more accurate of the two next to a Bragg
// peak; beyond it powering keeps the cost of a block independent of R.
#ifndef TESSAN_KERNELS_PRODUCT_RANGE_H
#define TESSAN_KERNELS_PRODUCT_RANGE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/scalar/char_matrix.h"
#include "kernels/scalar/product_bounds.h"

namespace tessan {

// The larger of a and b as one machine instruction: std::fmax's care for NaN costs a
// call or a blend here, and a NaN product is left alone anyway.
inline double larger(double a, double b) { return b > a ? b : a; }

inline double largestPart(MyComplex z) { return larger(std::fabs(z.re), std::fabs(z.im)); }

inline double largestEntry(const CharMatrix& p) {
    return larger(larger(largestPart(p.m00), largestPart(p.m01)), larger(largestPart(p.m10), largestPart(p.m11)));
}

// 2^-e for the exponent e of x >= 0 (2^e <= x < 2^(e+1)), read from the exponent
// field and held within [-1022, 1022] so that 2^-e is a normal number: 0 and
// subnormals count as e = -1022, infinity and NaN as 1022. The vector kernels form
// the same factor from the same bits.
inline double inverseBinaryScale(double x) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int64_t e = std::clamp<int64_t>(int64_t(bits >> 52) - 1023, -1022, 1022);
    const uint64_t scaleBits = uint64_t(1023 - e) << 52;
    double scale = 0.0;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return scale;
}

// The same, out of line for the range check along the chain: the rare rescaling then
// returns its factor by value, and the chain's product stays in registers.
[[gnu::noinline, gnu::cold]] inline double rareInverseBinaryScale(double x) { return inverseBinaryScale(x); }

inline void scaleMatrix(CharMatrix& p, double s) {
    p.m00 = p.m00 * s;
    p.m01 = p.m01 * s;
    p.m10 = p.m10 * s;
    p.m11 = p.m11 * s;
}

// Rescales P by a power of two when its largest entry lies outside the safe range.
// A zero or NaN product is left as it is.
inline void keepInRange(CharMatrix& p) {
    const double largest = largestEntry(p);
    if (__builtin_expect(largest > kProductCeiling || (largest < kProductFloor && largest > 0.0), 0)) {
        scaleMatrix(p, rareInverseBinaryScale(largest));
    }
}

// Rescales P so that its largest entry lies in [1, 2).
inline void normalise(CharMatrix& p) {
    const double largest = largestEntry(p);
    if (largest > 0.0 && std::isfinite(largest)) scaleMatrix(p, inverseBinaryScale(largest));
}

inline CharMatrix squareOf(const CharMatrix& u) {
    CharMatrix s = u;
    appendMatrix(s, u);
    return s;
}

// P <- P U^count (times a power of two). U^(2^k) is formed by repeated squaring,
// normalised after every square so that the next one cannot overflow, and multiplied
// into P for every set bit of count; all are powers of U, so the order is free.
inline void appendPower(CharMatrix& p, CharMatrix u, int64_t count) {
    normalise(u);
    while (count > 0) {
        if (count & 1) {
            appendMatrix(p, u);
            keepInRange(p);
        }
        count >>= 1;
        if (count == 0) break;
        u = squareOf(u);
        normalise(u);
    }
}

// P <- P U^count for the copies of a block before its last one. Sequentially, U is
// normalised first (exact: the products come out scaled by the same power of two), so
// that eight products cannot grow P by more than 4^8.
inline void appendCopies(CharMatrix& p, CharMatrix u, int64_t count) {
    if (count >= kSequentialCopies) {
        appendPower(p, u, count);
        return;
    }
    normalise(u);
    for (int64_t copy = 1; copy <= count; ++copy) {
        appendMatrix(p, u);
        if (copy % kRangeCheckInterval == 0) keepInRange(p);
    }
}

}  // namespace tessan

#endif
