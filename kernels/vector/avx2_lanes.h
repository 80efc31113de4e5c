// Double lanes in AVX2 + FMA registers: the operations the lane kernels are written in
// (kernels/vector/lane_math.h, kernels/vector/lane_stack.h), for one register of four
// lanes and for a pair of registers.
//
// Include only from files named *_avx2.cpp, the only ones compiled for AVX2. Everything
// here is in an unnamed namespace, so no function compiled with AVX2 can be shared with,
// and picked by the linker for, the code that runs on any processor.
#ifndef TESSAN_KERNELS_AVX2_LANES_H
#define TESSAN_KERNELS_AVX2_LANES_H

#include <immintrin.h>

#include <cstdint>

#include "kernels/vector/lane_inline.h"

namespace tessan {
namespace {

struct Avx2Lanes {
    static constexpr int kWidth = 4;
    using V = __m256d;
    using Mask = V;  // lanes of all ones (true) or all zeros

    TESSAN_LANE_INLINE static V broadcast(double x) { return _mm256_set1_pd(x); }
    TESSAN_LANE_INLINE static V load(const double* p) { return _mm256_loadu_pd(p); }
    TESSAN_LANE_INLINE static void store(double* p, V x) { _mm256_storeu_pd(p, x); }

    TESSAN_LANE_INLINE static V add(V a, V b) { return _mm256_add_pd(a, b); }
    TESSAN_LANE_INLINE static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    TESSAN_LANE_INLINE static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    TESSAN_LANE_INLINE static V div(V a, V b) { return _mm256_div_pd(a, b); }
    TESSAN_LANE_INLINE static V sqrt(V a) { return _mm256_sqrt_pd(a); }
    // a b + c and c - a b, each rounded once.
    TESSAN_LANE_INLINE static V mulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    TESSAN_LANE_INLINE static V negMulAdd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
    TESSAN_LANE_INLINE static V abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    TESSAN_LANE_INLINE static V neg(V a) { return _mm256_xor_pd(_mm256_set1_pd(-0.0), a); }
    TESSAN_LANE_INLINE static V max(V a, V b) { return _mm256_max_pd(a, b); }
    // lo <= x <= hi; a NaN x stays NaN.
    TESSAN_LANE_INLINE static V clamp(V x, V lo, V hi) {
        return _mm256_min_pd(hi, _mm256_max_pd(lo, x));
    }
    // Integer-valued results, ties to even.
    TESSAN_LANE_INLINE static V roundToInteger(V a) {
        return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    TESSAN_LANE_INLINE static V floor(V a) { return _mm256_floor_pd(a); }

    // Ordered comparisons: false where either side is NaN.
    TESSAN_LANE_INLINE static V equal(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    TESSAN_LANE_INLINE static V greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    TESSAN_LANE_INLINE static V less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    TESSAN_LANE_INLINE static V greaterEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    // Unordered: true where either side is NaN.
    TESSAN_LANE_INLINE static V notEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
    TESSAN_LANE_INLINE static V both(V a, V b) { return _mm256_and_pd(a, b); }
    TESSAN_LANE_INLINE static V either(V a, V b) { return _mm256_or_pd(a, b); }
    TESSAN_LANE_INLINE static V exclusive(V a, V b) { return _mm256_xor_pd(a, b); }
    TESSAN_LANE_INLINE static bool any(V mask) { return _mm256_movemask_pd(mask) != 0; }
    TESSAN_LANE_INLINE static bool all(V mask) { return _mm256_movemask_pd(mask) == 0xF; }
    TESSAN_LANE_INLINE static V select(V mask, V ifTrue, V ifFalse) {
        return _mm256_blendv_pd(ifFalse, ifTrue, mask);
    }

    // x with its sign flipped where the mask is set.
    TESSAN_LANE_INLINE static V negateWhere(V mask, V x) {
        return _mm256_xor_pd(x, _mm256_and_pd(mask, _mm256_set1_pd(-0.0)));
    }
    // 2^n for integer-valued n in [-1022, 1023], built in the exponent field.
    TESSAN_LANE_INLINE static V exp2Integer(V n) {
        const __m256i shifted = _mm256_slli_epi64(integerBits(n), 52);
        const __m256i bias = _mm256_set1_epi64x(int64_t{1023} << 52);
        return _mm256_castsi256_pd(_mm256_add_epi64(shifted, bias));
    }
    // floor(log2 x) for normal x >= 0 as an integer-valued double, read from the
    // exponent field: -1023 for 0 and subnormals, 1024 for infinity and NaN.
    TESSAN_LANE_INLINE static V binaryExponent(V x) {
        const __m256i field = _mm256_srli_epi64(_mm256_castpd_si256(x), 52);
        // The field in the low mantissa bits of 2^52, then 2^52 and the bias removed.
        const __m256i shifted = _mm256_or_si256(field, _mm256_castpd_si256(_mm256_set1_pd(0x1p52)));
        return _mm256_sub_pd(_mm256_castsi256_pd(shifted), _mm256_set1_pd(0x1p52 + 1023.0));
    }
    // Mask of the lanes whose integer-valued n (|n| < 2^51) has bit `bit` set, in two's
    // complement.
    TESSAN_LANE_INLINE static V bitSet(V n, int bit) {
        const __m256i b = _mm256_set1_epi64x(int64_t{1} << bit);
        return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(integerBits(n), b), b));
    }

private:
    // Adding 1.5 * 2^52 puts an integer-valued n with |n| < 2^51 into the low mantissa
    // bits, as two's complement in its lowest 51 bits.
    TESSAN_LANE_INLINE static __m256i integerBits(V n) {
        return _mm256_castpd_si256(_mm256_add_pd(n, _mm256_set1_pd(0x1.8p52)));
    }
};


// Eight lanes as two registers of four: every operation is issued for both, so the
// processor always has a second, independent chain of the same work to overlap with
// the latencies of the first. Masks are pairs of masks.
struct Avx2PairLanes {
    static constexpr int kWidth = 8;
    struct V {
        __m256d low, high;
    };
    using Mask = V;
    using One = Avx2Lanes;

    TESSAN_LANE_INLINE static V broadcast(double x) { return {One::broadcast(x), One::broadcast(x)}; }
    TESSAN_LANE_INLINE static V load(const double* p) { return {One::load(p), One::load(p + 4)}; }
    TESSAN_LANE_INLINE static void store(double* p, V x) {
        One::store(p, x.low);
        One::store(p + 4, x.high);
    }

#define TESSAN_PAIR_OF_1(name) \
    TESSAN_LANE_INLINE static V name(V a) { return {One::name(a.low), One::name(a.high)}; }
#define TESSAN_PAIR_OF_2(name)                                          \
    TESSAN_LANE_INLINE static V name(V a, V b) {                        \
        return {One::name(a.low, b.low), One::name(a.high, b.high)};    \
    }
#define TESSAN_PAIR_OF_3(name)                                                        \
    TESSAN_LANE_INLINE static V name(V a, V b, V c) {                                 \
        return {One::name(a.low, b.low, c.low), One::name(a.high, b.high, c.high)};   \
    }
    TESSAN_PAIR_OF_2(add)
    TESSAN_PAIR_OF_2(sub)
    TESSAN_PAIR_OF_2(mul)
    TESSAN_PAIR_OF_2(div)
    TESSAN_PAIR_OF_1(sqrt)
    TESSAN_PAIR_OF_3(mulAdd)
    TESSAN_PAIR_OF_3(negMulAdd)
    TESSAN_PAIR_OF_1(abs)
    TESSAN_PAIR_OF_1(neg)
    TESSAN_PAIR_OF_2(max)
    TESSAN_PAIR_OF_3(clamp)
    TESSAN_PAIR_OF_1(roundToInteger)
    TESSAN_PAIR_OF_1(floor)
    TESSAN_PAIR_OF_2(equal)
    TESSAN_PAIR_OF_2(greater)
    TESSAN_PAIR_OF_2(less)
    TESSAN_PAIR_OF_2(greaterEqual)
    TESSAN_PAIR_OF_2(notEqual)
    TESSAN_PAIR_OF_2(both)
    TESSAN_PAIR_OF_2(either)
    TESSAN_PAIR_OF_2(exclusive)
    TESSAN_PAIR_OF_3(select)
    TESSAN_PAIR_OF_2(negateWhere)
    TESSAN_PAIR_OF_1(exp2Integer)
    TESSAN_PAIR_OF_1(binaryExponent)
#undef TESSAN_PAIR_OF_1
#undef TESSAN_PAIR_OF_2
#undef TESSAN_PAIR_OF_3

    TESSAN_LANE_INLINE static bool any(V mask) { return One::any(One::either(mask.low, mask.high)); }
    TESSAN_LANE_INLINE static bool all(V mask) { return One::all(One::both(mask.low, mask.high)); }
    TESSAN_LANE_INLINE static V bitSet(V n, int bit) {
        return {One::bitSet(n.low, bit), One::bitSet(n.high, bit)};
    }
};

}  // namespace
}  // namespace tessan

#endif
