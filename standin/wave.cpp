/*
 * Holds a wave's elements in a zeroed C-heap block or in borrowed memory, and converts them to and
 * from double. Both constructors refuse an unknown type code or a negative length, and type and
 * points are const, so the switches in readAsDoubles and storeDoubles need no default case. Both
 * functions move doubleCount() values, and the caller's buffer must have room for that many.
 */
#include "standin/wave.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

int64_t bytesPerElement(int type) {
    switch (type) {
        case TESSAN_WAVE_FLOAT32:
            return 4;
        case TESSAN_WAVE_FLOAT64:
            return 8;
        case TESSAN_WAVE_COMPLEX128:
            return 16;
        case TESSAN_WAVE_INT32:
            return 4;
        default:
            throw std::invalid_argument("unsupported wave type " + std::to_string(type));
    }
}

void* zeroedStorage(int type, int64_t points) {
    int64_t elementBytes = bytesPerElement(type);
    if (points < 0) throw std::invalid_argument("a wave cannot have a negative length");
    // Checked before multiplying, because a wrapped product would give a small block for a huge
    // wave. With 16-byte elements and a 64-bit size_t the limit is 2^60 - 1 points.
    if (static_cast<uint64_t>(points) > SIZE_MAX / static_cast<uint64_t>(elementBytes))
        throw std::bad_alloc();
    size_t bytes = static_cast<size_t>(points) * static_cast<size_t>(elementBytes);
    // calloc may return null for zero bytes, which would look like a failed allocation, so an
    // empty wave gets one byte.
    void* memory = std::calloc(bytes > 0 ? bytes : 1, 1);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

// A valid address for a borrowed wave of no elements.
double noElements = 0.0;

}  // namespace

TessanWave::TessanWave(int type_, int64_t points_)
    : type(type_), points(points_), storage(zeroedStorage(type_, points_), Release{true}) {}

TessanWave::TessanWave(int type_, int64_t points_, void* elements)
    : type(type_), points(points_), storage(elements, Release{false}) {
    // A throw from here on destroys storage with owned false, so the caller's memory is not freed.
    bytesPerElement(type_);  // refuses unknown types
    if (points_ < 0) throw std::invalid_argument("a wave cannot have a negative length");
    if (elements == nullptr) {
        if (points_ > 0) throw std::invalid_argument("a borrowed wave needs its elements");
        // reset() keeps the deleter with owned false, so this static address never reaches free.
        storage.reset(&noElements);
    }
}

int64_t TessanWave::doubleCount() const {
    return type == TESSAN_WAVE_COMPLEX128 ? 2 * points : points;
}

namespace tessan::standin {

bool isSupportedWaveType(int type) {
    return type == TESSAN_WAVE_FLOAT32 || type == TESSAN_WAVE_FLOAT64 ||
           type == TESSAN_WAVE_COMPLEX128 || type == TESSAN_WAVE_INT32;
}

int32_t toInt32(double value) {
    // NaN must go first: it fails both range tests below, and casting it to an integer is
    // undefined.
    if (std::isnan(value)) return 0;
    double rounded = std::round(value);
    // Both int32 limits are exact as doubles, so the cast below sees only values strictly between
    // them.
    if (rounded >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (rounded <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

float toFloat32(double value) {
    // Halfway between FLT_MAX and 2^128: from here on round-to-nearest gives infinity.
    // Converting such a value with a cast would be undefined, so it is done by hand.
    const double overflow = 0x1.ffffffp127;
    // The tie itself counts as overflow, since ties round to even and that is upwards here. NaN
    // fails both tests and passes through the cast as NaN.
    if (value >= overflow) return INFINITY;
    if (value <= -overflow) return -INFINITY;
    return static_cast<float>(value);
}

void readAsDoubles(const TessanWave& wave, double* out) {
    int64_t n = wave.doubleCount();
    switch (wave.type) {
        case TESSAN_WAVE_FLOAT64:
        case TESSAN_WAVE_COMPLEX128:
            // n counts doubles, not points: 3 complex points copy 6. Skipping n = 0 keeps a null
            // pointer from an empty vector out of memcpy.
            if (n > 0) std::memcpy(out, wave.data(), static_cast<size_t>(n) * sizeof(double));
            break;
        case TESSAN_WAVE_FLOAT32: {
            const float* elements = static_cast<const float*>(wave.data());
            for (int64_t i = 0; i < n; ++i) out[i] = elements[i];
            break;
        }
        case TESSAN_WAVE_INT32: {
            const int32_t* elements = static_cast<const int32_t*>(wave.data());
            for (int64_t i = 0; i < n; ++i) out[i] = elements[i];
            break;
        }
    }
}

void storeDoubles(TessanWave& wave, const double* values) {
    int64_t n = wave.doubleCount();
    switch (wave.type) {
        case TESSAN_WAVE_FLOAT64:
        case TESSAN_WAVE_COMPLEX128:
            if (n > 0) std::memcpy(wave.data(), values, static_cast<size_t>(n) * sizeof(double));
            break;
        case TESSAN_WAVE_FLOAT32: {
            float* elements = static_cast<float*>(wave.data());
            for (int64_t i = 0; i < n; ++i) elements[i] = toFloat32(values[i]);
            break;
        }
        case TESSAN_WAVE_INT32: {
            int32_t* elements = static_cast<int32_t*>(wave.data());
            for (int64_t i = 0; i < n; ++i) elements[i] = toInt32(values[i]);
            break;
        }
    }
}

}  // namespace tessan::standin
