// Random numbers keyed by what they are for (seed, generation, member), not by the
// order of drawing, so that results do not depend on which thread drew them or when.
// SplitMix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number generators",
// OOPSLA 2014) both mixes the key and steps the stream.
#ifndef TESSAN_FIT_KEYED_RANDOM_H
#define TESSAN_FIT_KEYED_RANDOM_H

#include <cstdint>

namespace tessan::fit {

class KeyedRandom {
public:
    KeyedRandom(uint64_t seed, uint64_t stream, uint64_t index)
        : state_(mix(mix(mix(seed) ^ stream) ^ index)) {}

    uint64_t next() {
        state_ += 0x9e3779b97f4a7c15ULL;
        return mix(state_);
    }
    // Uniform in [0, 1), 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform integer in [0, n), n > 0 (Lemire's multiply-shift; the bias below 2^-32
    // for the small n used here does not matter).
    uint64_t below(uint64_t n) {
        return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
    }

private:
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    uint64_t state_;
};

}  // namespace tessan::fit

#endif
