// Reading a fuzzer's bytes as the parts of a host session: small integers, numbers
// that favour the values worth trying, and raw doubles. Past the end every read gives 0.
//
// A number starts with a tag byte:
//   0 .. 23     a special value (kSpecials: NaN, infinities, limits, counts that do not fit)
//   24 .. 131   the integer tag - 78 (-54 .. 53): layer counts, globals, lengths
//   132 .. 239  (tag - 132) / 256 (0 .. 0.42): Q values and resolutions in 1/Angstrom
//   240 .. 255  the next 8 bytes as a little-endian double
#ifndef TESSAN_FUZZ_FUZZ_INPUT_H
#define TESSAN_FUZZ_FUZZ_INPUT_H

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace fuzzing {

constexpr double kSpecials[24] = {
    0.0, 1.0, -1.0, 2.0, 0.5, -0.5, 2.7, 17.9,
    std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, DBL_MAX,
    -DBL_MAX, 5e-324, 1e300, -1e300,
    2147483647.0, 2147483648.0, -2147483649.0, 9.3e18,
    4e18, -4e18, 1e-300, 100.0,
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return position_ >= size_; }

    uint8_t byte() { return exhausted() ? 0 : data_[position_++]; }

    double number() {
        const uint8_t tag = byte();
        if (tag < 24) return kSpecials[tag];
        if (tag < 132) return double(int(tag) - 78);
        if (tag < 240) return double(tag - 132) / 256.0;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= uint64_t(byte()) << (8 * i);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace fuzzing

#endif
