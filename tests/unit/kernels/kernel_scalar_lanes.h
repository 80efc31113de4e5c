// One double per lane: the lane operations of kernels/vector/avx2_lanes.h in portable
// scalar code, so the lane algorithms can be checked on their own in any test build.
#ifndef TESSAN_TESTS_UNIT_KERNEL_SCALAR_LANES_H
#define TESSAN_TESTS_UNIT_KERNEL_SCALAR_LANES_H

#include <cmath>
#include <cstdint>
#include <cstring>

struct ScalarLanes {
    static constexpr int kWidth = 1;
    // A mask is all ones (true) or 0.0 (false), as in the vector registers.
    using V = double;
    using Mask = V;

    static V broadcast(double x) { return x; }
    static V load(const double* p) { return *p; }
    static void store(double* p, V x) { *p = x; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V div(V a, V b) { return a / b; }
    static V sqrt(V a) { return std::sqrt(a); }
    static V mulAdd(V a, V b, V c) { return std::fma(a, b, c); }
    static V negMulAdd(V a, V b, V c) { return std::fma(-a, b, c); }
    static V abs(V a) { return std::fabs(a); }
    static V neg(V a) { return -a; }
    // The second operand where either is NaN, as the vector instruction does.
    static V max(V a, V b) { return a > b ? a : b; }
    static V clamp(V x, V lo, V hi) { return x < lo ? lo : (x > hi ? hi : x); }
    static V roundToInteger(V a) { return std::nearbyint(a); }
    static V floor(V a) { return std::floor(a); }

    static V equal(V a, V b) { return mask(a == b); }
    static V greater(V a, V b) { return mask(a > b); }
    static V less(V a, V b) { return mask(a < b); }
    static V greaterEqual(V a, V b) { return mask(a >= b); }
    static V notEqual(V a, V b) { return mask(a != b); }
    static V both(V a, V b) { return mask(isSet(a) && isSet(b)); }
    static V either(V a, V b) { return mask(isSet(a) || isSet(b)); }
    static V exclusive(V a, V b) { return mask(isSet(a) != isSet(b)); }
    static bool any(V m) { return isSet(m); }
    static bool all(V m) { return isSet(m); }
    static V select(V m, V ifTrue, V ifFalse) { return isSet(m) ? ifTrue : ifFalse; }
    static V negateWhere(V m, V x) { return isSet(m) ? -x : x; }
    static V exp2Integer(V n) { return std::ldexp(1.0, int(n)); }
    static V bitSet(V n, int bit) { return mask(((int64_t(n) >> bit) & 1) != 0); }

private:
    static V mask(bool set) {
        const uint64_t bits = set ? ~uint64_t{0} : 0;
        double m;
        std::memcpy(&m, &bits, sizeof m);
        return m;
    }
    static bool isSet(V m) {
        uint64_t bits;
        std::memcpy(&bits, &m, sizeof bits);
        return bits != 0;
    }
};

#endif
