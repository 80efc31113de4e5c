// Result codes returned by the external functions.
#ifndef TESSAN_HOST_RESULT_CODES_H
#define TESSAN_HOST_RESULT_CODES_H

namespace tessan {
constexpr int kOutOfMemory = 1;
constexpr int kHostTooOld = 163;          // from XOPMain: host older than 7.00
constexpr int kNotFromThisThread = 978;   // off the main thread on a host older than 6.20
constexpr int kNullWave = 10002;
constexpr int kBadCoefficientCount = 10004;
constexpr int kWaveLengthMismatch = 10005;
constexpr int kWrongWaveType = 10006;

// Host versions x 100.
constexpr int kMinimumHostVersion = 700;
constexpr int kThreadSafeHostVersion = 620;
}  // namespace tessan

#endif
