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
    // Zeroed storage of the wave's own.
    TessanWave(int type, int64_t points);
    // The caller's memory, `points` elements of `type` at `elements`, which must stay
    // valid for the wave's life; the wave never frees it. Null is allowed for 0 points.
    TessanWave(int type, int64_t points, void* elements);

    const int type;
    const int64_t points;
    std::atomic<int64_t> modifiedCount{0};

    void* data() { return storage.get(); }
    const void* data() const { return storage.get(); }
    // Doubles exchanged with the MD operations: two per element for a complex wave.
    int64_t doubleCount() const;

private:
    struct Release {
        bool owned = true;
        void operator()(void* memory) const {
            if (owned) std::free(memory);
        }
    };
    // Element storage, never null, so that even a zero-length wave has a valid data
    // pointer: the wave's own zeroed block from the C heap (aligned for every element
    // type), or the borrowed elements.
    std::unique_ptr<void, Release> storage;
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
