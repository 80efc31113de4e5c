/*
 * Checks parseWaveText on strings in memory, readWaveFile on paths that cannot be read, and the
 * helpers parseCount and formatNumber. Failures are judged by the returned bool, the exact message
 * and the state of the output vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli/formats/wave_file.h"
#include "cli/output/number_text.h"

namespace {

using tessan::cli::parseWaveText;

TEST(CliWaveFile, NumbersBetweenSpacesCommasLinesAndComments) {
    std::vector<double> values;
    std::string error;
    // The doubled comma adds no value and the 6 in the comment is skipped, so nine numbers remain.
    ASSERT_TRUE(parseWaveText("# model\n1, 2.5e-1\t-3\r\n\n4,,5 # tail 6\nNaN INF -inf 7e0\n", "f",
                              &values, &error))
        << error;
    ASSERT_EQ(values.size(), 9u);
    EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 5),
              (std::vector<double>{1, 0.25, -3, 4, 5}));
    EXPECT_TRUE(std::isnan(values[5]));
    EXPECT_EQ(values[6], INFINITY);
    EXPECT_EQ(values[7], -INFINITY);
    EXPECT_EQ(values[8], 7);

    // Reuses the filled vector, so an empty result means the old values were dropped.
    ASSERT_TRUE(parseWaveText("# nothing but a comment\n", "f", &values, &error));
    EXPECT_TRUE(values.empty());
}

TEST(CliWaveFile, ABadTokenIsReportedWithItsLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 2\n3 x4\n", "coef.txt:2: not a number: 'x4'"},
        {"1\n\n# c\n2;3\n", "coef.txt:4: not a number: '2;3'"},
        {"0x10\n", "coef.txt:1: not a number: '0x10'"},
        {"infinity\n", "coef.txt:1: not a number: 'infinity'"},
        {"1.5.2\n", "coef.txt:1: not a number: '1.5.2'"},
    };
    for (const auto& c : cases) {
        // A value the texts do not contain, to show that numbers read before the bad token are not
        // handed out.
        std::vector<double> values{42};
        std::string error;
        EXPECT_FALSE(parseWaveText(c.text, "coef.txt", &values, &error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(values, std::vector<double>{42}) << "values changed on failure";
    }
}

TEST(CliWaveFile, UnreadableFilesAndCounts) {
    std::vector<double> values;
    std::string error;
    EXPECT_FALSE(tessan::cli::readWaveFile("/nonexistent/q.txt", &values, &error));
    EXPECT_EQ(error, "cannot read '/nonexistent/q.txt': No such file or directory");
    EXPECT_FALSE(tessan::cli::readWaveFile("/", &values, &error));
    EXPECT_EQ(error.rfind("cannot read '/': ", 0), 0u) << error;

    int64_t count = -1;
    EXPECT_TRUE(tessan::cli::parseCount("0", &count));
    EXPECT_EQ(count, 0);
    // Digits alone are accepted, and the last entry is beyond the int64_t range.
    for (const char* bad : {"", "-1", "+3", "2.0", "99999999999999999999"}) {
        EXPECT_FALSE(tessan::cli::parseCount(bad, &count)) << bad;
    }
    // Seventeen significant digits, enough for any double to read back unchanged, though not the
    // shortest such text.
    EXPECT_EQ(tessan::cli::formatNumber(0.1), "0.10000000000000001");
}

}  // namespace
