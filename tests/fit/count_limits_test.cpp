/*
 * Checks how parseCount reads a count typed as text, and the range of thread counts. A table of
 * inputs drives one parameterised test: an accepted text must give its exact value, and a refused
 * one the message that countOutOfRange builds from the same range and text.
 */
#include "fit/problem/count_limits.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tessan::fit {
namespace {

struct CountCase {
    const char* label;
    const char* text;
    CountRange range;
    bool accepted;
    uint64_t value;
};

// The parameter as test lists and failures show it: its label, not its bytes.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.label; }

// The refused rows use 0 as a filler that is not compared. 4294967301 is 2^32 + 5, which cut to 32
// bits would pass as the lowest population, 5. 18446744073709551616 is 2^64, one more than the
// largest seed.
const CountCase kCases[] = {
    {"plain", "20", kPopulationRange, true, 20},
    {"leading_plus", "+7", kPopulationRange, true, 7},
    {"lowest", "5", kPopulationRange, true, 5},
    {"below_lowest", "4", kPopulationRange, false, 0},
    {"above_highest", "100001", kPopulationRange, false, 0},
    {"wraps_32_bits", "4294967301", kPopulationRange, false, 0},
    {"beyond_64_bits", "18446744073709551616", kSeedRange, false, 0},
    {"largest_seed", "18446744073709551615", kSeedRange, true, UINT64_MAX},
    {"negative", "-1", kSeedRange, false, 0},
    {"fraction", "2.5", kWalkerRange, false, 0},
    {"exponent", "1e3", kWalkerRange, false, 0},
    {"empty", "", kWalkerRange, false, 0},
    {"trailing_text", "12x", kWalkerRange, false, 0},
};

class ParseCount : public testing::TestWithParam<CountCase> {};

TEST_P(ParseCount, AcceptsWholeNumbersInsideTheRangeOnly) {
    const CountCase& c = GetParam();
    uint64_t value = 0;
    std::string error;
    // The assertion stops a case whose verdict is wrong, so the branches below can rely on
    // c.accepted.
    ASSERT_EQ(c.accepted, parseCount("--population", c.text, c.range, &value, &error)) << error;
    if (c.accepted) {
        EXPECT_EQ(c.value, value);
    } else {
        // The message quotes what was typed, never a wrapped or clipped number.
        EXPECT_EQ(countOutOfRange("--population", c.range, c.text), error);
        EXPECT_NE(std::string::npos, error.find(std::string("not ") + c.text)) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseCount, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CountCase>& info) {
                             // Labels become part of the test names, so they must be unique and
                             // use only letters, digits and underscores.
                             return std::string(info.param.label);
                         });

TEST(ThreadRange, AllowsAFewThreadsPerProcessor) {
    const CountRange range = threadRange();
    EXPECT_EQ(1u, range.lowest);
    EXPECT_EQ(static_cast<uint64_t>(kThreadsPerProcessor * processorCount()), range.highest);
}

}  // namespace
}  // namespace tessan::fit
