// The batch kernels on lanes: L::kWidth Q values at a time, from the per-call tables.
//
// The same characteristic-matrix product as the scalar kernels, in another
// association: only the first column (P00, P10) of P = C_0 C_1 ... C_N enters the
// reflectivity, so a vector is multiplied up from the backing medium,
// v <- C_m v for m = N .. 0, half the work of the full matrix product. Each C_m is
// the bounded layer matrix (kernels/scalar/char_matrix.h). The smooth Fresnel factor is
// formed as (V_b - V_a) / (k_a + k_b)^2, equal to (k_a - k_b) / (k_a + k_b) since
// k^2 = h - V, and free of the cancellation in k_a - k_b where k_a ~ k_b.
//
// Each layer's step also computes the wave vector of the medium above it, which the
// next step needs: the square roots of one layer overlap with the product of another.
// Every few layers the vector is brought back into range by a power of two, lane by
// lane, and a long block is applied by powering its unit, as in the scalar kernels.
//
// Every lane's result depends on its own Q only: a choice that differs between lanes
// (real or complex wave vectors, a huge or tiny root argument) is made per lane by a
// select, and a branch taken for the whole group only adds work whose result the
// select discards in the lanes that do not need it. A partial group is padded with
// copies of its last Q and computed like any other.
//
// Everything sits in an unnamed namespace: include only from files compiled for the
// lane type's instruction set.
#ifndef TESSAN_KERNELS_LANE_STACK_H
#define TESSAN_KERNELS_LANE_STACK_H

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "kernels/vector/lane_math.h"
#include "kernels/model/my_complex.h"
#include "kernels/scalar/product_bounds.h"
#include "kernels/model/stack_view.h"

namespace tessan {
namespace {

template <class L>
struct LaneComplex {
    typename L::V re, im;
};

template <class L>
TESSAN_LANE_INLINE LaneComplex<L> laneConstant(double re, double im) {
    return {L::broadcast(re), L::broadcast(im)};
}

template <class L>
TESSAN_LANE_INLINE LaneComplex<L> sum(LaneComplex<L> a, LaneComplex<L> b) {
    return {L::add(a.re, b.re), L::add(a.im, b.im)};
}

template <class L>
TESSAN_LANE_INLINE LaneComplex<L> product(LaneComplex<L> a, LaneComplex<L> b) {
    return {L::negMulAdd(a.im, b.im, L::mul(a.re, b.re)), L::mulAdd(a.re, b.im, L::mul(a.im, b.re))};
}

// conj(a) b, without forming conj(a).
template <class L>
TESSAN_LANE_INLINE LaneComplex<L> conjugateProduct(LaneComplex<L> a, LaneComplex<L> b) {
    return {L::mulAdd(a.im, b.im, L::mul(a.re, b.re)), L::negMulAdd(a.im, b.re, L::mul(a.re, b.im))};
}

// a b + c
template <class L>
TESSAN_LANE_INLINE LaneComplex<L> productPlus(LaneComplex<L> a, LaneComplex<L> b, LaneComplex<L> c) {
    return {L::negMulAdd(a.im, b.im, L::mulAdd(a.re, b.re, c.re)),
            L::mulAdd(a.im, b.re, L::mulAdd(a.re, b.im, c.im))};
}

template <class L>
TESSAN_LANE_INLINE typename L::V squaredModulus(LaneComplex<L> z) {
    return L::mulAdd(z.im, z.im, L::mul(z.re, z.re));
}

template <class L>
TESSAN_LANE_INLINE LaneComplex<L> selectComplex(typename L::Mask mask, LaneComplex<L> ifTrue,
                                                LaneComplex<L> ifFalse) {
    return {L::select(mask, ifTrue.re, ifFalse.re), L::select(mask, ifTrue.im, ifFalse.im)};
}

// ---- wave vectors, k^2 = h - V with h = (Q/2)^2 --------------------------------------

// Real potential: k = i sqrt(V - h) where V > h, sqrt(h - V) elsewhere (NaN included).
struct RealWaves {
    using Potential = double;
    static double re(double v) { return v; }
    static double im(double) { return 0.0; }

    template <class L>
    TESSAN_LANE_INLINE static LaneComplex<L> wave(typename L::V h, double potential) {
        const typename L::V v = L::broadcast(potential), zero = L::broadcast(0.0);
        const typename L::V root = L::sqrt(L::abs(L::sub(h, v)));
        const typename L::Mask evanescent = L::greater(v, h);
        return {L::select(evanescent, zero, root), L::select(evanescent, root, zero)};
    }
};

// Complex potential: the principal root of z = (h - Re V) + i (0 - Im V), formed as in
// kernels/model/wave_vector.h (the larger component t from (|z| + |x|)/2, the other as
// |y|/(2t)). On the real axis (no absorption contrast) sqrt(x) above the critical edge
// and the decaying -i sqrt(-x) below it, in every medium, as the scalar model has it.
struct AbsorbingWaves {
    using Potential = MyComplexNumber::MyComplex;
    static double re(const Potential& v) { return v.re; }
    static double im(const Potential& v) { return v.im; }

    template <class L>
    TESSAN_LANE_INLINE static LaneComplex<L> rootInRange(typename L::V x, typename L::V y) {
        using V = typename L::V;
        const V size = L::sqrt(L::mulAdd(y, y, L::mul(x, x)));
        const V t = L::sqrt(L::mul(L::add(size, L::abs(x)), L::broadcast(0.5)));
        const V other = L::div(y, L::add(t, t));
        const typename L::Mask rightHalf = L::greaterEqual(x, L::broadcast(0.0));
        return {L::select(rightHalf, t, L::abs(other)),
                L::select(rightHalf, other, L::negateWhere(L::less(y, L::broadcast(0.0)), t))};
    }

    template <class L>
    TESSAN_LANE_INLINE static LaneComplex<L> principalRoot(typename L::V x, typename L::V y) {
        using V = typename L::V;
        LaneComplex<L> k = rootInRange<L>(x, y);
        const V larger = L::max(L::abs(x), L::abs(y));
        const typename L::Mask huge = L::greater(larger, L::broadcast(0x1p500));
        const typename L::Mask tiny = L::less(larger, L::broadcast(0x1p-500));
        if (L::any(L::either(huge, tiny))) {
            const V down = L::broadcast(0x1p-600), up = L::broadcast(0x1p600);
            // sqrt(z 2^-600) 2^300 and sqrt(z 2^600) 2^-300, exact rescalings.
            const LaneComplex<L> ofHuge = rootInRange<L>(L::mul(x, down), L::mul(y, down));
            const LaneComplex<L> ofTiny = rootInRange<L>(L::mul(x, up), L::mul(y, up));
            const V hugeScale = L::broadcast(0x1p300), tinyScale = L::broadcast(0x1p-300);
            k = selectComplex<L>(tiny, {L::mul(ofTiny.re, tinyScale), L::mul(ofTiny.im, tinyScale)}, k);
            k = selectComplex<L>(huge, {L::mul(ofHuge.re, hugeScale), L::mul(ofHuge.im, hugeScale)}, k);
        }
        return k;
    }

    template <class L>
    TESSAN_LANE_INLINE static LaneComplex<L> wave(typename L::V h, const Potential& potential) {
        const typename L::V x = L::sub(h, L::broadcast(potential.re));
        const double y = 0.0 - potential.im;
        if (y != 0.0) return principalRoot<L>(x, L::broadcast(y));
        const typename L::V zero = L::broadcast(0.0);
        const typename L::V root = L::sqrt(L::abs(x));
        const typename L::Mask below = L::less(x, zero);
        return {L::select(below, zero, root), L::select(below, L::neg(root), zero)};
    }
};

// ---- the terms of one medium -----------------------------------------------------------

// Interface factor dV / (ka + kb)^2 * exp(gamma ka kb), dV = V_below - V_above, in
// complex arithmetic.
template <class L>
TESSAN_LANE_INLINE LaneComplex<L> complexFactor(LaneComplex<L> ka, LaneComplex<L> kb,
                                                double contrastRe, double contrastIm, double gamma) {
    using V = typename L::V;
    const LaneComplex<L> p = product(ka, kb);
    const V g = L::broadcast(gamma);
    const V magnitude = laneExp<L>(L::mul(p.re, g));
    // The turn is mostly tiny: Im(ka kb) gamma is of order 1e-5 for weak absorbers.
    const LaneSinCos<L> turn = laneSinCosMostlyTiny<L>(L::mul(p.im, g));
    const LaneComplex<L> damping = {L::mul(magnitude, turn.cos), L::mul(magnitude, turn.sin)};
    LaneComplex<L> numerator = {L::mul(damping.re, L::broadcast(contrastRe)),
                                L::mul(damping.im, L::broadcast(contrastRe))};
    if (contrastIm != 0.0) numerator = product(damping, laneConstant<L>(contrastRe, contrastIm));
    // numerator (1/s)^2 with 1/s = conj(s / |s|^2): only |s|^2 is formed, which keeps
    // the range of the plain quotient for tiny and huge wave vectors.
    const LaneComplex<L> s = sum(ka, kb);
    const V inverseNorm = L::div(L::broadcast(1.0), squaredModulus(s));
    const LaneComplex<L> w = {L::mul(s.re, inverseNorm), L::mul(s.im, inverseNorm)};
    return conjugateProduct(product(w, w), numerator);
}

// The same for real wave vectors, in real arithmetic: one real exponential.
template <class L>
TESSAN_LANE_INLINE typename L::V realFactor(typename L::V ka, typename L::V kb, double contrastRe, double gamma) {
    const typename L::V s = L::add(ka, kb);
    const typename L::V damping = laneExp<L>(L::mul(L::mul(ka, kb), L::broadcast(gamma)));
    return L::mul(L::div(L::broadcast(contrastRe), L::mul(s, s)), damping);
}

template <class L>
TESSAN_LANE_INLINE typename L::Mask bothReal(LaneComplex<L> ka, LaneComplex<L> kb) {
    const typename L::V zero = L::broadcast(0.0);
    return L::both(L::equal(ka.im, zero), L::equal(kb.im, zero));
}

// The factor in complex form, taking the real form in the lanes where both wave
// vectors are real (a group that straddles a critical edge).
template <class L>
TESSAN_LANE_INLINE LaneComplex<L> factorWithShortcut(typename L::Mask real, LaneComplex<L> ka, LaneComplex<L> kb,
                                                     double contrastRe, double contrastIm, double gamma) {
    const LaneComplex<L> complex = complexFactor(ka, kb, contrastRe, contrastIm, gamma);
    if (!L::any(real)) return complex;
    return selectComplex<L>(real, {realFactor<L>(ka.re, kb.re, contrastRe, gamma), L::broadcast(0.0)}, complex);
}

// beta and 1/beta of a layer; 1/beta held as its conjugate, (cos, sin) scaled.
template <class L>
struct LanePhase {
    LaneComplex<L> beta, conjugateInverse;
};

// The turn of a layer of thickness d: cos and sin of Re(k) d.
template <class L>
TESSAN_LANE_INLINE LaneSinCos<L> turnOf(LaneComplex<L> k, double d) {
    return laneSinCos<L>(L::mul(L::broadcast(d), k.re));
}

// The phase of a layer with a real wave vector, from its turn: |beta| = 1.
template <class L>
TESSAN_LANE_INLINE LanePhase<L> realPhase(LaneSinCos<L> turn) {
    return {{turn.cos, turn.sin}, {turn.cos, turn.sin}};
}

// beta and 1/beta of a layer of thickness d with turn `turn`, bounded as
// boundedPhaseFactor forms them.
template <class L>
TESSAN_LANE_INLINE LanePhase<L> boundedPhase(LaneComplex<L> k, double d, LaneSinCos<L> turn) {
    using V = typename L::V;
    const V one = L::broadcast(1.0);
    LanePhase<L> phase = realPhase<L>(turn);
    const typename L::Mask complexK = L::notEqual(k.im, L::broadcast(0.0));  // NaN included
    if (!L::any(complexK)) return phase;
    const V exponent = L::mul(L::broadcast(-2.0 * d), L::abs(k.im));
    // Mostly tiny: -2 d |Im k| is of order 1e-4 for tens of nanometres of a weak absorber.
    const V decay = L::select(complexK, laneExpMostlyTiny<L>(exponent), one);
    const typename L::Mask evanescent = L::greater(k.im, L::broadcast(0.0));
    const V ofBeta = L::select(evanescent, decay, one), ofInverse = L::select(evanescent, one, decay);
    phase.beta = {L::mul(ofBeta, phase.beta.re), L::mul(ofBeta, phase.beta.im)};
    phase.conjugateInverse = {L::mul(ofInverse, phase.conjugateInverse.re),
                              L::mul(ofInverse, phase.conjugateInverse.im)};
    return phase;
}

template <class L>
TESSAN_LANE_INLINE LanePhase<L> boundedPhase(LaneComplex<L> k, double d) {
    return boundedPhase(k, d, turnOf(k, d));
}

// ---- the product, from the backing medium up --------------------------------------------

// a b + c for a real a: half the multiplies of the complex product, for the real
// interface factors above every critical edge.
template <class L>
TESSAN_LANE_INLINE LaneComplex<L> productPlus(typename L::V a, LaneComplex<L> b, LaneComplex<L> c) {
    return {L::mulAdd(a, b.re, c.re), L::mulAdd(a, b.im, c.im)};
}

// v = (v0, v1) = C_(m+1) ... C_N (1, 0), the first column of the product of the
// media below medium m, becomes C_m v with C_m = [[beta, r beta], [r / beta, 1 / beta]];
// r complex (LaneComplex) or real (L::V).
template <class L, class Factor>
TESSAN_LANE_INLINE void applyMedium(LaneComplex<L>& v0, LaneComplex<L>& v1, const LanePhase<L>& phase,
                                    Factor r) {
    const LaneComplex<L> upper = productPlus<L>(r, v1, v0), lower = productPlus<L>(r, v0, v1);
    v0 = product(phase.beta, upper);
    v1 = conjugateProduct(phase.conjugateInverse, lower);
}

// The fronting medium: beta = 1.
template <class L, class Factor>
TESSAN_LANE_INLINE void applyInterface(LaneComplex<L>& v0, LaneComplex<L>& v1, Factor r) {
    const LaneComplex<L> upper = productPlus<L>(r, v1, v0);
    v1 = productPlus<L>(r, v0, v1);
    v0 = upper;
}

// ---- keeping the product in range ------------------------------------------------------

// As the scalar kernels do (kernels/scalar/product_range.h): whenever the largest part of
// the vector (or of a block's unit) leaves [kProductFloor, kProductCeiling], that lane is
// divided by the power of two of its largest part, exact and harmless to the ratio.

template <class L>
TESSAN_LANE_INLINE typename L::V largestPart(LaneComplex<L> z) {
    return L::max(L::abs(z.re), L::abs(z.im));
}

template <class L>
TESSAN_LANE_INLINE LaneComplex<L> scaled(LaneComplex<L> z, typename L::V factor) {
    return {L::mul(z.re, factor), L::mul(z.im, factor)};
}

// 2^-e for the exponent e of each lane's x, e held within [-1022, 1022].
template <class L>
TESSAN_LANE_INLINE typename L::V inverseBinaryScale(typename L::V x) {
    const typename L::V e = L::clamp(L::binaryExponent(x), L::broadcast(-1022.0), L::broadcast(1022.0));
    return L::exp2Integer(L::neg(e));
}

// The factor that brings each lane's largest part back into range: 2^-e where it lies
// outside (0 and NaN excepted), 1 elsewhere. False, with `factor` unset, where no lane
// needs one.
template <class L>
TESSAN_LANE_INLINE bool rangeFactor(typename L::V larger, typename L::V& factor) {
    const typename L::Mask outside =
        L::either(L::greater(larger, L::broadcast(kProductCeiling)),
                  L::both(L::less(larger, L::broadcast(kProductFloor)), L::greater(larger, L::broadcast(0.0))));
    if (!L::any(outside)) return false;
    factor = L::select(outside, inverseBinaryScale<L>(larger), L::broadcast(1.0));
    return true;
}

template <class L>
TESSAN_LANE_INLINE void keepInRange(LaneComplex<L>& v0, LaneComplex<L>& v1) {
    typename L::V factor;
    if (!rangeFactor<L>(L::max(largestPart(v0), largestPart(v1)), factor)) return;
    v0 = scaled(v0, factor);
    v1 = scaled(v1, factor);
}

// Media between two checks of the vector's range in the main chain: twice the scalar
// kernels' interval, a check costing more here against the layer's arithmetic.
constexpr int64_t kLaneRangeCheckInterval = 2 * kRangeCheckInterval;

template <class L>
struct LaneMatrix {
    LaneComplex<L> m00, m01, m10, m11;
};

template <class L>
TESSAN_LANE_INLINE typename L::V largestEntry(const LaneMatrix<L>& u) {
    return L::max(L::max(largestPart(u.m00), largestPart(u.m01)), L::max(largestPart(u.m10), largestPart(u.m11)));
}

template <class L>
TESSAN_LANE_INLINE void scaleMatrix(LaneMatrix<L>& u, typename L::V factor) {
    u = {scaled(u.m00, factor), scaled(u.m01, factor), scaled(u.m10, factor), scaled(u.m11, factor)};
}

template <class L>
TESSAN_LANE_INLINE void keepInRange(LaneMatrix<L>& u) {
    typename L::V factor;
    if (rangeFactor<L>(largestEntry(u), factor)) scaleMatrix(u, factor);
}

// Brings the largest entry of every lane's U to [1, 2); zero and non-finite lanes stay.
template <class L>
TESSAN_LANE_INLINE void normalise(LaneMatrix<L>& u) {
    using V = typename L::V;
    const V larger = largestEntry(u);
    const typename L::Mask scalable =
        L::both(L::greater(larger, L::broadcast(0.0)), L::less(larger, L::broadcast(INFINITY)));
    scaleMatrix(u, L::select(scalable, inverseBinaryScale<L>(larger), L::broadcast(1.0)));
}

// v <- U v.
template <class L>
TESSAN_LANE_INLINE void applyMatrix(const LaneMatrix<L>& u, LaneComplex<L>& v0, LaneComplex<L>& v1) {
    const LaneComplex<L> upper = productPlus(u.m01, v1, product(u.m00, v0));
    v1 = productPlus(u.m11, v1, product(u.m10, v0));
    v0 = upper;
}

template <class L>
TESSAN_LANE_INLINE LaneMatrix<L> squareOf(const LaneMatrix<L>& u) {
    return {productPlus(u.m01, u.m10, product(u.m00, u.m00)), productPlus(u.m01, u.m11, product(u.m00, u.m01)),
            productPlus(u.m11, u.m10, product(u.m10, u.m00)), productPlus(u.m11, u.m11, product(u.m10, u.m01))};
}

// v <- U^count v for the copies of a block above its last one. Up to kSequentialCopies
// one product per copy, U normalised first (exact: the products come out scaled by the
// same power of two); beyond, U^(2^k) by repeated squaring, normalised after each
// square and applied to v for every set bit of count.
template <class L>
TESSAN_LANE_INLINE void applyCopies(LaneMatrix<L> u, int64_t count, LaneComplex<L>& v0, LaneComplex<L>& v1) {
    normalise(u);
    if (count < kSequentialCopies) {
        for (int64_t copy = 1; copy <= count; ++copy) {
            applyMatrix(u, v0, v1);
            if (copy % kRangeCheckInterval == 0) keepInRange(v0, v1);
        }
        return;
    }
    while (count > 0) {
        if (count & 1) {
            applyMatrix(u, v0, v1);
            keepInRange(v0, v1);
        }
        count >>= 1;
        if (count == 0) break;
        u = squareOf(u);
        normalise(u);
    }
}

// One group's values in the call's working storage, in three regions of two vectors per
// medium (0..N+1, then the block layers): the wave vectors, real lanes then imaginary
// lanes; the cosines and sines of the layers' turns; and the factors of the interfaces
// below them, the last two only where a layer above takes them.
template <class L>
struct WaveTable {
    double* data;
    int64_t entries;  // media and block layers

    TESSAN_LANE_INLINE double* slot(int64_t region, int64_t i) const {
        return data + (region * entries + i) * 2 * L::kWidth;
    }
    TESSAN_LANE_INLINE void put(int64_t i, LaneComplex<L> k) const {
        L::store(slot(0, i), k.re);
        L::store(slot(0, i) + L::kWidth, k.im);
    }
    TESSAN_LANE_INLINE LaneComplex<L> at(int64_t i) const {
        return {L::load(slot(0, i)), L::load(slot(0, i) + L::kWidth)};
    }
    TESSAN_LANE_INLINE void putTurn(int64_t i, LaneSinCos<L> turn) const {
        L::store(slot(1, i), turn.cos);
        L::store(slot(1, i) + L::kWidth, turn.sin);
    }
    TESSAN_LANE_INLINE LaneSinCos<L> turnAt(int64_t i) const {
        return {L::load(slot(1, i) + L::kWidth), L::load(slot(1, i))};
    }
    TESSAN_LANE_INLINE void putFactor(int64_t i, LaneComplex<L> r) const {
        L::store(slot(2, i), r.re);
        L::store(slot(2, i) + L::kWidth, r.im);
    }
    TESSAN_LANE_INLINE LaneComplex<L> factorAt(int64_t i) const {
        return {L::load(slot(2, i)), L::load(slot(2, i) + L::kWidth)};
    }
};

struct Contrast {
    double re, im;
};

// V_below - V_above of an interface.
template <class W>
TESSAN_LANE_INLINE Contrast contrast(const typename W::Potential& below,
                                     const typename W::Potential& above) {
    return {W::re(below) - W::re(above), W::im(below) - W::im(above)};
}

// v after a block, and the wave vector of the block's first layer.
template <class L>
struct AfterBlock {
    LaneComplex<L> v0, v1, entry;
};

// R copies of the block between medium a (above) and medium a + 1, applied to v:
// the last copy layer by layer, its last interface leading to medium a + 1 (wave
// vector kBelow, potential below, exponent exitExponent), then the R - 1 others as
// products with the repeat unit U = C(B_0) ... C(B_(M-1)). Kept out of line: inlined,
// its values would compete for registers with those of the ordinary layers' steps,
// which the loop over the media runs far more often. v goes in and out by value: a
// reference would give the loop's vector an address, and with it a place on the stack
// that every layer's step stores to and loads from.
template <class L, class W>
__attribute__((noinline)) AfterBlock<L> applyBlock(const StackView<typename W::Potential>& s, WaveTable<L> waves,
                                                   LaneComplex<L> kBelow, const typename W::Potential& below,
                                                   double exitExponent, LaneComplex<L> v0, LaneComplex<L> v1) {
    const int64_t layers = s.blockLayers, firstWave = s.layers + 2;
    const StackMedium<typename W::Potential>* b = s.block;
    const bool repeated = s.blockCopies > 1;
    // U, built from the bottom up as C(B_j) U, one column at a time.
    const LaneComplex<L> one = laneConstant<L>(1.0, 0.0), zero = laneConstant<L>(0.0, 0.0);
    LaneMatrix<L> u = {one, zero, zero, one};
    for (int64_t j = layers - 1; j >= 0; --j) {
        const int64_t next = j + 1 < layers ? j + 1 : 0;  // the layer below B_j inside the unit
        const LaneComplex<L> k = waves.at(firstWave + j), kNext = waves.at(firstWave + next);
        const LanePhase<L> phase = boundedPhase(k, b[j].thickness);
        const Contrast inUnit = contrast<W>(b[next].potential, b[j].potential);
        const LaneComplex<L> r = complexFactor(k, kNext, inUnit.re, inUnit.im, b[j].exponent);
        if (repeated) {
            applyMedium(u.m00, u.m10, phase, r);
            applyMedium(u.m01, u.m11, phase, r);
        }
        if (j == layers - 1) {
            const Contrast exit = contrast<W>(below, b[j].potential);
            applyMedium(v0, v1, phase, complexFactor(k, kBelow, exit.re, exit.im, exitExponent));
        } else {
            applyMedium(v0, v1, phase, r);
        }
        if (j % kRangeCheckInterval == 0) {
            if (repeated) keepInRange(u);
            keepInRange(v0, v1);
        }
    }
    if (repeated) applyCopies(u, s.blockCopies - 1, v0, v1);
    return {v0, v1, waves.at(firstWave)};
}

// |v1|^2 / |v0|^2, scaled by a power of two first where the elements are large or
// small, so that the squares neither overflow nor underflow.
template <class L>
TESSAN_LANE_INLINE typename L::V ratio(LaneComplex<L> v0, LaneComplex<L> v1) {
    using V = typename L::V;
    const V larger =
        L::max(L::max(L::abs(v0.re), L::abs(v0.im)), L::max(L::abs(v1.re), L::abs(v1.im)));
    const typename L::Mask large = L::greater(larger, L::broadcast(0x1p500));
    const typename L::Mask small = L::less(larger, L::broadcast(0x1p-500));
    if (L::any(L::either(large, small))) {
        const V scale = L::select(large, L::broadcast(0x1p-600),
                                  L::select(small, L::broadcast(0x1p600), L::broadcast(1.0)));
        v0 = {L::mul(v0.re, scale), L::mul(v0.im, scale)};
        v1 = {L::mul(v1.re, scale), L::mul(v1.im, scale)};
    }
    return L::div(squaredModulus(v1), squaredModulus(v0));
}

// At Q = 0 the stack reflects totally whenever the medium under the fronting has
// V != 0 (kernels/scalar/char_matrix.h, reflectivityAtZeroQ): 1 where v is finite, NaN
// where it is not, the ratio not taken (a deeper medium with k = 0 makes v exactly 0).
template <class L>
TESSAN_LANE_INLINE typename L::V zeroQReflectivity(LaneComplex<L> v0, LaneComplex<L> v1) {
    using V = typename L::V;
    const V parts = L::add(L::add(L::abs(v0.re), L::abs(v0.im)), L::add(L::abs(v1.re), L::abs(v1.im)));
    return L::select(L::less(parts, L::broadcast(INFINITY)), L::broadcast(1.0), L::broadcast(NAN));
}

// The turn of layer m: a deeper layer's of the same potential and thickness, else its
// own, kept where a layer above takes it.
template <class L, class Potential>
TESSAN_LANE_INLINE LaneSinCos<L> layerTurn(const StackMedium<Potential>* medium, WaveTable<L> waves, int64_t m,
                                           LaneComplex<L> k) {
    if (medium[m].sameTurnAs >= 0) return waves.turnAt(medium[m].sameTurnAs);
    const LaneSinCos<L> turn = turnOf(k, medium[m].thickness);
    if (medium[m].keepsTurn) waves.putTurn(m, turn);
    return turn;
}

// v <- C_m v for medium m with wave vector k and interface factor r below it; the
// fronting medium has no phase.
template <bool fronting, class L, class Potential, class Factor>
TESSAN_LANE_INLINE void applyLayer(const StackMedium<Potential>* medium, WaveTable<L> waves, int64_t m,
                                   LaneComplex<L> k, LaneComplex<L>& v0, LaneComplex<L>& v1, Factor r) {
    if constexpr (fronting) {
        applyInterface(v0, v1, r);
    } else if constexpr (!std::is_same_v<Factor, LaneComplex<L>>) {
        applyMedium(v0, v1, realPhase<L>(layerTurn(medium, waves, m, k)), r);  // a real factor: k is real
    } else {
        applyMedium(v0, v1, boundedPhase(k, medium[m].thickness, layerTurn(medium, waves, m, k)), r);
    }
}

// One step of the product: v <- C_m v, the interface below medium m with it (the whole
// block where it lies there). A layer's step also computes the wave vector of the
// medium above it, which the next step needs: its square roots do not wait for this
// layer's product, so they overlap with it instead of delaying it. A medium of a
// potential met just below it takes that medium's wave vectors. The fronting
// medium's step is compiled apart, so that the loop over the layers holds one form.
template <bool fronting, class L, class W>
TESSAN_LANE_INLINE void stepThrough(const StackView<typename W::Potential>& s, typename L::V h, WaveTable<L> waves,
                                    int64_t m, LaneComplex<L>& v0, LaneComplex<L>& v1) {
    const StackMedium<typename W::Potential>* medium = s.media;
    if constexpr (!fronting) {
        const int64_t same = medium[m - 1].sameWaveAs;
        waves.put(m - 1, same >= 0 ? waves.at(same) : W::template wave<L>(h, medium[m - 1].potential));
    }
    // Both read from the table: cheaper than carrying k from one layer to the next.
    const LaneComplex<L> ka = waves.at(m), kb = waves.at(m + 1);
    if (m == s.blockAt) {
        const AfterBlock<L> after =
            applyBlock<L, W>(s, waves, kb, medium[m + 1].potential, medium[m].exponent, v0, v1);
        v0 = after.v0;
        v1 = after.v1;
        const Contrast into = contrast<W>(s.block[0].potential, medium[m].potential);
        applyLayer<fronting, L>(medium, waves, m, ka, v0, v1,
                                complexFactor(ka, after.entry, into.re, into.im, s.block[s.blockLayers - 1].exponent));
        return;
    }
    // The same wave vectors below a shared factor's interface as below its source's
    // give the same choice of form here as there.
    const Contrast c = contrast<W>(medium[m + 1].potential, medium[m].potential);
    const typename L::Mask real = bothReal(ka, kb);
    const int64_t sameFactor = medium[m].sameFactorAs;
    if (L::all(real)) {
        if (sameFactor >= 0) {
            applyLayer<fronting, L>(medium, waves, m, ka, v0, v1, waves.factorAt(sameFactor).re);
            return;
        }
        const typename L::V r = realFactor<L>(ka.re, kb.re, c.re, medium[m].exponent);
        if (medium[m].keepsFactor) waves.putFactor(m, {r, L::broadcast(0.0)});
        applyLayer<fronting, L>(medium, waves, m, ka, v0, v1, r);
    } else {
        applyLayer<fronting, L>(medium, waves, m, ka, v0, v1,
                                factorWithShortcut(real, ka, kb, c.re, c.im, medium[m].exponent));
    }
}

template <class L, class W>
typename L::V groupReflectivity(const StackView<typename W::Potential>& s, typename L::V h,
                                WaveTable<L> waves) {
    const StackMedium<typename W::Potential>* medium = s.media;
    const int64_t n = s.layers;
    for (int64_t j = 0; s.blockAt >= 0 && j < s.blockLayers; ++j)
        waves.put(n + 2 + j, W::template wave<L>(h, s.block[j].potential));
    waves.put(n + 1, W::template wave<L>(h, medium[n + 1].potential));
    if (n >= 0) waves.put(n, W::template wave<L>(h, medium[n].potential));
    LaneComplex<L> v0 = laneConstant<L>(1.0, 0.0), v1 = laneConstant<L>(0.0, 0.0);
    // Layers m .. stop, then the range check, down to the first layer; then the
    // fronting medium.
    for (int64_t m = n; m >= 1;) {
        const int64_t stop = m - m % kLaneRangeCheckInterval;
        for (; m >= (stop > 0 ? stop : 1); --m) stepThrough<false, L, W>(s, h, waves, m, v0, v1);
        if (stop > 0) keepInRange(v0, v1);
    }
    if (n >= 0) stepThrough<true, L, W>(s, h, waves, 0, v0, v1);
    const typename L::Mask atZeroQ = L::equal(h, L::broadcast(0.0));
    if (L::any(atZeroQ)) return L::select(atZeroQ, zeroQReflectivity(v0, v1), ratio(v0, v1));
    return ratio(v0, v1);
}

// results[i] = R(qValues[i]) * scale + background for every i < points. `scratch`
// holds 6 L::kWidth doubles per medium and block layer.
template <class L, class W>
void laneReflectivities(const StackView<typename W::Potential>& s, const double* qValues,
                        int64_t points, double* results, double* scratch) {
    constexpr int kWidth = L::kWidth;
    const int64_t entries = s.layers + 2 + (s.blockAt >= 0 ? s.blockLayers : 0);
    const typename L::V scale = L::broadcast(s.scale), background = L::broadcast(s.background);
    for (int64_t first = 0; first < points; first += kWidth) {
        const int64_t count = points - first < kWidth ? points - first : kWidth;
        double lanes[kWidth];
        for (int j = 0; j < kWidth; ++j) lanes[j] = qValues[first + (j < count ? j : count - 1)];
        const typename L::V q = L::load(lanes);
        const typename L::V h = L::mul(L::mul(q, q), L::broadcast(0.25));
        const typename L::V reflectivity = groupReflectivity<L, W>(s, h, WaveTable<L>{scratch, entries});
        L::store(lanes, L::add(L::mul(reflectivity, scale), background));
        for (int64_t j = 0; j < count; ++j) results[first + j] = lanes[j];
    }
}

}  // namespace
}  // namespace tessan

#endif
