// A wave as the stand-in host stores it, and the conversions between its element
// type and double that the host's MD operations perform.
#ifndef TESSAN_STANDIN_WAVE_H
#define TESSAN_STANDIN_WAVE_H

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "host/xop_abi.h"

struct TessanWave {
    TessanWave(int type, int64_t points);

    const int type;
    const int64_t points;
    std::atomic<int64_t> modifiedCount{0};

    void* data() { return storage.get(); }
    const void* data() const { return storage.get(); }
    // Doubles exchanged with the MD operations: two per element for a complex wave.
    int64_t doubleCount() const;

private:
    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };
    // Zeroed element storage from the C heap, aligned for every element type and never
    // empty, so that even a zero-length wave has a valid data pointer.
    std::unique_ptr<void, Free> storage;
};

namespace tessan::standin {

bool isSupportedWaveType(int type);

// Storing a double into an integer wave: nearest integer (halves away from zero),
// saturating at the int32 range; NaN becomes 0.
int32_t toInt32(double value);
// Storing a double into a single-precision wave: IEEE rounding to nearest, overflow to ±inf.
float toFloat32(double value);

// All elements as doubles into out (doubleCount() of them).
void readAsDoubles(const TessanWave& wave, double* out);
// Converts doubleCount() values to the wave's element type and stores them.
void storeDoubles(TessanWave& wave, const double* values);

}  // namespace tessan::standin

#endif
