// The counts a user types (threads, members, walkers, steps, seeds), each with the range
// every front end accepts, and one message for a count outside it. The command line, fit
// descriptions and the Python module all refuse through these, so a population of
// 4294967301 reads the same wherever it is typed instead of wrapping to 5.
#ifndef TESSAN_FIT_PROBLEM_COUNT_LIMITS_H
#define TESSAN_FIT_PROBLEM_COUNT_LIMITS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tessan::fit {

// An inclusive range of whole numbers.
struct CountRange {
    uint64_t lowest;
    uint64_t highest;
};

// Processors this process may run on (its CPU affinity), at least 1.
int processorCount();

// Host threads asked for by a user: more than a few per processor only adds switching,
// and tens of thousands of threads starve every process on the machine.
constexpr int kThreadsPerProcessor = 4;
CountRange threadRange();  // 1 .. kThreadsPerProcessor × processorCount()

// Members of a differential-evolution population; each holds one value per parameter.
constexpr CountRange kPopulationRange{5, 100000};
// Walkers of the ensemble sampler (even, checked apart).
constexpr CountRange kWalkerRange{2, 100000};
// Steps of a sampling run, and the thinning and burn-in within it.
constexpr CountRange kStepRange{1, 1000000000};
constexpr CountRange kBurnRange{0, kStepRange.highest};
// Model evaluations of one fit, and generations of one global search.
constexpr CountRange kEvaluationRange{1, 1000000000};
constexpr CountRange kGenerationRange{1, 10000000};
// Copies of a repeated group of a sample's stack, and the media of a whole stack once its
// groups are written out: every medium costs a matrix product at every Q.
constexpr CountRange kRepetitionRange{1, 100000};
constexpr CountRange kStackMediaRange{2, 100000};
// Seeds of the random draws: every 64-bit value.
constexpr CountRange kSeedRange{0, UINT64_MAX};
// Layers and block layers of a layout listed by name (tessan-host functions --layout
// prints at most as many), and points of an SLD profile drawn (16 bytes each).
constexpr CountRange kLayoutLayerRange{0, 10000};
constexpr CountRange kProfilePointRange{2, 1000000};
// Wavelength lines of an angle scan's source (Kα1 and Kα2 are two); each multiplies the
// work of a model call.
constexpr CountRange kWavelengthLineRange{1, 16};
// Curves of a series (each its own data in memory and its own fit).
constexpr CountRange kSeriesCurveRange{1, 100000};
// Measurements of a fit description, each component of a mixed area counted as one
// (each its own data in memory and its own plug-in call per evaluation).
constexpr CountRange kMeasurementRange{1, 100000};

// "NAME must be a whole number from LO to HI, not TYPED"; `name` as the front end spells
// it (--population, population).
std::string countOutOfRange(std::string_view name, CountRange range, std::string_view typed);

// Reads decimal digits (an optional leading '+') as a count inside `range`. Anything else
// (a sign, a fraction, an exponent, a number beyond 64 bits) is refused with the message
// above, quoting the text as typed.
bool parseCount(std::string_view name, std::string_view text, CountRange range, uint64_t* value,
                std::string* error);

}  // namespace tessan::fit

#endif
