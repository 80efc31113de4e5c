// Double lanes in AVX-512 registers: the operations the lane kernels are written in
// (kernels/vector/lane_math.h, kernels/vector/lane_stack.h), eight doubles per register,
// with the per-lane choices in mask registers.
//
// Every operation rounds exactly as its counterpart in kernels/vector/avx2_lanes.h (the
// same IEEE operations, the same NaN rules of max and min, the same bit manipulations),
// so a lane kernel gives the same bits on either lane type.
//
// Include only from files named *_avx512.cpp, the only ones compiled for AVX-512F,
// VL and DQ. Everything here is in an unnamed namespace, so no function compiled with
// AVX-512 can be shared with, and picked by the linker for, code that runs elsewhere.
#ifndef TESSAN_KERNELS_AVX512_LANES_H
#define TESSAN_KERNELS_AVX512_LANES_H

#include <immintrin.h>

#include <cstdint>

#include "kernels/vector/lane_inline.h"

namespace tessan {
namespace {

struct Avx512Lanes {
    static constexpr int kWidth = 8;
    using V = __m512d;
    using Mask = __mmask8;  // bit j: lane j
    // The masked forms of some operations below, under this mask, are the plain
    // instructions: their unmasked intrinsics trip GCC's uninitialised-value warning.
    static constexpr Mask kEvery = 0xFF;

    TESSAN_LANE_INLINE static V broadcast(double x) { return _mm512_set1_pd(x); }
    TESSAN_LANE_INLINE static V load(const double* p) { return _mm512_loadu_pd(p); }
    TESSAN_LANE_INLINE static void store(double* p, V x) { _mm512_storeu_pd(p, x); }

    TESSAN_LANE_INLINE static V add(V a, V b) { return _mm512_add_pd(a, b); }
    TESSAN_LANE_INLINE static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    TESSAN_LANE_INLINE static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    TESSAN_LANE_INLINE static V div(V a, V b) { return _mm512_div_pd(a, b); }
    TESSAN_LANE_INLINE static V sqrt(V a) { return _mm512_maskz_sqrt_pd(kEvery, a); }
    // a b + c and c - a b, each rounded once.
    TESSAN_LANE_INLINE static V mulAdd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    TESSAN_LANE_INLINE static V negMulAdd(V a, V b, V c) { return _mm512_fnmadd_pd(a, b, c); }
    TESSAN_LANE_INLINE static V abs(V a) { return _mm512_andnot_pd(_mm512_set1_pd(-0.0), a); }
    TESSAN_LANE_INLINE static V neg(V a) { return _mm512_xor_pd(_mm512_set1_pd(-0.0), a); }
    // The second operand where either is NaN.
    TESSAN_LANE_INLINE static V max(V a, V b) { return _mm512_maskz_max_pd(kEvery, a, b); }
    // lo <= x <= hi; a NaN x stays NaN.
    TESSAN_LANE_INLINE static V clamp(V x, V lo, V hi) {
        return _mm512_maskz_min_pd(kEvery, hi, _mm512_maskz_max_pd(kEvery, lo, x));
    }
    // Integer-valued results, ties to even.
    TESSAN_LANE_INLINE static V roundToInteger(V a) {
        return _mm512_maskz_roundscale_pd(kEvery, a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    TESSAN_LANE_INLINE static V floor(V a) {
        return _mm512_maskz_roundscale_pd(kEvery, a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }

    // Ordered comparisons: false where either side is NaN.
    TESSAN_LANE_INLINE static Mask equal(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    TESSAN_LANE_INLINE static Mask greater(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    TESSAN_LANE_INLINE static Mask less(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    TESSAN_LANE_INLINE static Mask greaterEqual(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    // Unordered: true where either side is NaN.
    TESSAN_LANE_INLINE static Mask notEqual(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ); }
    TESSAN_LANE_INLINE static Mask both(Mask a, Mask b) { return _kand_mask8(a, b); }
    TESSAN_LANE_INLINE static Mask either(Mask a, Mask b) { return _kor_mask8(a, b); }
    TESSAN_LANE_INLINE static Mask exclusive(Mask a, Mask b) { return _kxor_mask8(a, b); }
    TESSAN_LANE_INLINE static bool any(Mask mask) { return mask != 0; }
    TESSAN_LANE_INLINE static bool all(Mask mask) { return mask == kEvery; }
    TESSAN_LANE_INLINE static V select(Mask mask, V ifTrue, V ifFalse) {
        return _mm512_mask_blend_pd(mask, ifFalse, ifTrue);
    }

    // x with its sign flipped where the mask is set.
    TESSAN_LANE_INLINE static V negateWhere(Mask mask, V x) {
        return _mm512_mask_xor_pd(x, mask, x, _mm512_set1_pd(-0.0));
    }
    // 2^n for integer-valued n in [-1022, 1023], built in the exponent field.
    TESSAN_LANE_INLINE static V exp2Integer(V n) {
        const __m512i shifted = _mm512_maskz_slli_epi64(kEvery, integerBits(n), 52);
        const __m512i bias = _mm512_set1_epi64(int64_t{1023} << 52);
        return _mm512_castsi512_pd(_mm512_add_epi64(shifted, bias));
    }
    // floor(log2 x) for normal x >= 0 as an integer-valued double, read from the
    // exponent field: -1023 for 0 and subnormals, 1024 for infinity and NaN.
    TESSAN_LANE_INLINE static V binaryExponent(V x) {
        const __m512i field = _mm512_maskz_srli_epi64(kEvery, _mm512_castpd_si512(x), 52);
        // The field in the low mantissa bits of 2^52, then 2^52 and the bias removed.
        const __m512i shifted = _mm512_or_si512(field, _mm512_castpd_si512(_mm512_set1_pd(0x1p52)));
        return _mm512_sub_pd(_mm512_castsi512_pd(shifted), _mm512_set1_pd(0x1p52 + 1023.0));
    }
    // The lanes whose integer-valued n (|n| < 2^51) has bit `bit` set, in two's
    // complement.
    TESSAN_LANE_INLINE static Mask bitSet(V n, int bit) {
        return _mm512_test_epi64_mask(integerBits(n), _mm512_set1_epi64(int64_t{1} << bit));
    }

private:
    // Adding 1.5 * 2^52 puts an integer-valued n with |n| < 2^51 into the low mantissa
    // bits, as two's complement in its lowest 51 bits.
    TESSAN_LANE_INLINE static __m512i integerBits(V n) {
        return _mm512_castpd_si512(_mm512_add_pd(n, _mm512_set1_pd(0x1.8p52)));
    }
};

// Sixteen lanes as two registers of eight: every operation is issued for both, so the
// processor always has a second, independent chain of the same work to overlap with
// the latencies of the first. Masks are pairs of masks.
struct Avx512PairLanes {
    static constexpr int kWidth = 16;
    using One = Avx512Lanes;
    struct V {
        One::V low, high;
    };
    struct Mask {
        One::Mask low, high;
    };

    TESSAN_LANE_INLINE static V broadcast(double x) { return {One::broadcast(x), One::broadcast(x)}; }
    TESSAN_LANE_INLINE static V load(const double* p) { return {One::load(p), One::load(p + 8)}; }
    TESSAN_LANE_INLINE static void store(double* p, V x) {
        One::store(p, x.low);
        One::store(p + 8, x.high);
    }

#define TESSAN_PAIR_1(Result, name, A)                                   \
    TESSAN_LANE_INLINE static Result name(A a) { return {One::name(a.low), One::name(a.high)}; }
#define TESSAN_PAIR_2(Result, name, A, B)                                \
    TESSAN_LANE_INLINE static Result name(A a, B b) {                    \
        return {One::name(a.low, b.low), One::name(a.high, b.high)};     \
    }
#define TESSAN_PAIR_3(Result, name, A, B, C)                                          \
    TESSAN_LANE_INLINE static Result name(A a, B b, C c) {                            \
        return {One::name(a.low, b.low, c.low), One::name(a.high, b.high, c.high)};   \
    }
    TESSAN_PAIR_2(V, add, V, V)
    TESSAN_PAIR_2(V, sub, V, V)
    TESSAN_PAIR_2(V, mul, V, V)
    TESSAN_PAIR_2(V, div, V, V)
    TESSAN_PAIR_1(V, sqrt, V)
    TESSAN_PAIR_3(V, mulAdd, V, V, V)
    TESSAN_PAIR_3(V, negMulAdd, V, V, V)
    TESSAN_PAIR_1(V, abs, V)
    TESSAN_PAIR_1(V, neg, V)
    TESSAN_PAIR_2(V, max, V, V)
    TESSAN_PAIR_3(V, clamp, V, V, V)
    TESSAN_PAIR_1(V, roundToInteger, V)
    TESSAN_PAIR_1(V, floor, V)
    TESSAN_PAIR_2(Mask, equal, V, V)
    TESSAN_PAIR_2(Mask, greater, V, V)
    TESSAN_PAIR_2(Mask, less, V, V)
    TESSAN_PAIR_2(Mask, greaterEqual, V, V)
    TESSAN_PAIR_2(Mask, notEqual, V, V)
    TESSAN_PAIR_2(Mask, both, Mask, Mask)
    TESSAN_PAIR_2(Mask, either, Mask, Mask)
    TESSAN_PAIR_2(Mask, exclusive, Mask, Mask)
    TESSAN_PAIR_3(V, select, Mask, V, V)
    TESSAN_PAIR_2(V, negateWhere, Mask, V)
    TESSAN_PAIR_1(V, exp2Integer, V)
    TESSAN_PAIR_1(V, binaryExponent, V)
#undef TESSAN_PAIR_1
#undef TESSAN_PAIR_2
#undef TESSAN_PAIR_3

    TESSAN_LANE_INLINE static bool any(Mask mask) { return One::any(One::either(mask.low, mask.high)); }
    TESSAN_LANE_INLINE static bool all(Mask mask) { return One::all(One::both(mask.low, mask.high)); }
    TESSAN_LANE_INLINE static Mask bitSet(V n, int bit) {
        return {One::bitSet(n.low, bit), One::bitSet(n.high, bit)};
    }
};

}  // namespace
}  // namespace tessan

#endif
