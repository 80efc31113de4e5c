// Random numbers keyed by what they are for, never by the thread that draws them.
//
// A stream is named by (seed, step, member): the sampler's walker k at step t draws from
// stream (seed, t, k), whichever thread updates it and in whatever order, so that a run
// depends on its seed alone. Each stream is SplitMix64 started from a hash of the key;
// streams of neighbouring keys are unrelated because the key passes through the full
// 64-bit finaliser once per component.
#ifndef TESSAN_FIT_KEYED_RANDOM_H
#define TESSAN_FIT_KEYED_RANDOM_H

#include <cmath>
#include <cstdint>

namespace tessan::fit {

class KeyedRandom {
public:
    KeyedRandom(uint64_t seed, uint64_t step, uint64_t member)
        : state_(mix(mix(mix(seed) ^ (step + 0x632be59bd9b4e019ULL)) ^
                     (member + 0x8cb92ba72f3d8dd7ULL))) {}

    uint64_t next() {
        state_ += 0x9e3779b97f4a7c15ULL;
        return mix(state_);
    }
    // Uniform on [0, 1), 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform integer in [0, n), n > 0; the bias of the multiply-shift is below 2^-32
    // for the ensemble sizes used here.
    uint64_t below(uint64_t n) {
        return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
    }
    // Standard normal by the Box-Muller transform (one value per two uniforms).
    double normal() {
        const double u = 1.0 - uniform();  // (0, 1]: the logarithm stays finite
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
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
