/*
 * Exercises number reading at three levels: parseWaveText on strings in memory, readTextFile and
 * readWaveFile on real paths, and parseCount, parseNumber and formatNumber on single tokens.
 * Results come back through pointers, with a bool for success and a message in error, so the tests
 * check the value, the message and what a failure leaves behind. The file tests write their own
 * input under the temporary directory and remove it at the end. The last test ties formatting to
 * parsing by sending doubles through both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "formats/text_file.h"
#include "formats/wave_file.h"
#include "formats/number_text.h"

namespace {

using tessan::cli::parseWaveText;

TEST(CliWaveFile, NumbersBetweenSpacesCommasLinesAndComments) {
    std::vector<double> values;
    std::string error;
    // One text mixes the separators: spaces, commas, a tab, CR LF, a blank line and a doubled
    // comma. The 6 stands behind a # and must not count, which leaves 1, 0.25, -3, 4, 5, NaN, two
    // infinities and 7, nine values.
    ASSERT_TRUE(parseWaveText("# model\n1, 2.5e-1\t-3\r\n\n4,,5 # tail 6\nNaN INF -inf 7e0\n", "f",
                              &values, &error))
        << error;
    ASSERT_EQ(values.size(), 9u);
    EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 5),
              (std::vector<double>{1, 0.25, -3, 4, 5}));
    // NaN is unequal to itself, so it cannot be part of a vector comparison like the one above.
    EXPECT_TRUE(std::isnan(values[5]));
    EXPECT_EQ(values[6], INFINITY);
    EXPECT_EQ(values[7], -INFINITY);
    EXPECT_EQ(values[8], 7);

    // The vector still holds the nine values from above, so finding it empty shows that a
    // successful parse replaces the contents and does not append.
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
        // The 42 must survive. In the first case 1, 2 and 3 are good numbers ahead of x4, and none
        // of them may reach the caller.
        std::vector<double> values{42};
        std::string error;
        EXPECT_FALSE(parseWaveText(c.text, "coef.txt", &values, &error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(values, std::vector<double>{42}) << "values changed on failure";
    }
}

TEST(CliWaveFile, AByteOrderMarkAndEveryKindOfLineEndAreRead) {
    std::string path = ::testing::TempDir() + "tessan-wave-bom.txt";
    // A first line that puts a CR LF across the wave reader's 64 KiB pieces.
    const std::string longLine = "#" + std::string(65534, 'x');
    // longLine is 65535 bytes, so in the last case the CR is byte 65535, counted from zero, and
    // ends the first piece, while the LF is byte 65536 and starts the second.
    const struct {
        // The bytes go to disk and text is what readTextFile must return: the mark dropped, each
        // CR or CR LF turned into one LF. The first literal is split after \xbf because the hex
        // escape would otherwise take the 1 as a further digit.
        std::string bytes;
        std::string text;
    } cases[] = {
        {"\xef\xbb\xbf" "1 2\n3\n", "1 2\n3\n"},
        {"1 2\r3\r# four\r", "1 2\n3\n# four\n"},  // classic Mac
        {"1 2\r\n3\r\n", "1 2\n3\n"},
        {longLine + "\r\n1 2\r\n3", longLine + "\n1 2\n3"},
    };
    // ASSERT_NE returns from the lambda alone, which must therefore return void. After a failed
    // open the failure is recorded and the test itself goes on.
    const auto writeFile = [&path](const std::string& bytes) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    };
    for (const auto& c : cases) {
        writeFile(c.bytes);
        std::string text, error;
        ASSERT_TRUE(tessan::cli::readTextFile(path, &text, &error)) << error;
        EXPECT_EQ(text, c.text);
        std::vector<double> values;
        ASSERT_TRUE(tessan::cli::readWaveFile(path, &values, &error)) << error;
        EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
    }
    // Lines are counted across the pieces as an editor counts them.
    writeFile(longLine + "\r\n1\r\nx\r\n");
    std::vector<double> values;
    std::string error;
    EXPECT_FALSE(tessan::cli::readWaveFile(path, &values, &error));
    EXPECT_EQ(error, path + ":3: not a number: 'x'");
    std::remove(path.c_str());
}

// A pipe cannot be read twice: its numbers are read in one pass, the wave growing.
TEST(CliWaveFile, AWaveFromAPipeIsReadInOnePass) {
    const std::string path = ::testing::TempDir() + "tessan-wave-fifo";
    // mkfifo fails on a name that exists, such as a pipe left by an aborted run.
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string text;
    std::vector<double> expected;
    // The text comes to 128890 bytes, so it spans more than one 64 KiB piece and numbers can be
    // cut at a border.
    for (int i = 0; i < 20000; ++i) {
        text += std::to_string(i) + "\r\n";
        expected.push_back(i);
    }
    // Opening a pipe for writing blocks until a reader opens it, so the writer needs its own
    // thread. It uses text and path by reference, and both must live until the join.
    std::thread writer([&] {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    });
    std::vector<double> values;
    std::string error;
    // EXPECT and not ASSERT: an early return would destroy a thread that is still joinable, which
    // ends the process.
    EXPECT_TRUE(tessan::cli::readWaveFile(path, &values, &error)) << error;
    writer.join();
    EXPECT_EQ(values, expected);
    std::remove(path.c_str());
}

TEST(CliWaveFile, UnreadableFilesAndCounts) {
    std::vector<double> values;
    std::string error;
    EXPECT_FALSE(tessan::cli::readWaveFile("/nonexistent/q.txt", &values, &error));
    EXPECT_EQ(error, "cannot read '/nonexistent/q.txt': No such file or directory");
    // Only the start of the message is compared, so the reason given for a directory may vary.
    EXPECT_FALSE(tessan::cli::readWaveFile("/", &values, &error));
    EXPECT_EQ(error.rfind("cannot read '/': ", 0), 0u) << error;
    // A stream without end stops at the size limit.
    std::string text;
    // The last argument is the limit in bytes; 1 << 20 is the 1 MiB named in the message.
    EXPECT_FALSE(tessan::cli::readTextFile("/dev/zero", &text, &error, 1 << 20));
    EXPECT_EQ(error, "cannot read '/dev/zero': it is larger than 1 MiB, more than any wave or "
                     "data file holds");
    // A regular file over the limit is refused by its size, without reading a gigabyte
    // of it first (a sparse file, so the test costs no disk).
    const std::string huge = ::testing::TempDir() + "tessan-huge.txt";
    {
        // truncate works on an existing file only, so an empty one is created first.
        std::FILE* file = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    // The cast comes before the shift because 64 << 30, or 64 GiB, does not fit a 32-bit int.
    ASSERT_EQ(truncate(huge.c_str(), off_t{64} << 30), 0);
    EXPECT_FALSE(tessan::cli::readTextFile(huge, &text, &error));
    EXPECT_EQ(error, "cannot read '" + huge + "': it is larger than 1024 MiB, more than any "
                     "wave or data file holds");
    std::remove(huge.c_str());

    // Starts at -1 so that the 0 below must have been written by parseCount.
    int64_t count = -1;
    EXPECT_TRUE(tessan::cli::parseCount("0", &count));
    EXPECT_EQ(count, 0);
    // Both signs, a fraction and the empty text are refused, and so is a number of twenty digits,
    // as the largest int64_t has nineteen.
    for (const char* bad : {"", "-1", "+3", "2.0", "99999999999999999999"}) {
        EXPECT_FALSE(tessan::cli::parseCount(bad, &count)) << bad;
    }
}

TEST(CliNumberText, TheShortestTextThatReadsBackTheSameDouble) {
    // Zero keeps its sign, NaN loses it, and an exponent has at least two digits, as in 1e-07.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},       {0.0121874204, "0.0121874204"}, {1e-7, "1e-07"},
        {-2.5, "-2.5"},     {100, "100"},                   {-0.0, "-0"},
        {5e-324, "5e-324"}, {HUGE_VAL, "inf"},              {-HUGE_VAL, "-inf"},
        {-NAN, "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(tessan::cli::formatNumber(c.value), c.text) << c.text;
    // Every double reads back bit for bit, subnormals and extremes included.
    uint64_t bits = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 20000; ++i) {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // The text "nan" carries neither sign nor payload, so the bits of a NaN cannot come back.
        if (std::isnan(value)) continue;
        double back = 0;
        ASSERT_TRUE(tessan::cli::parseNumber(tessan::cli::formatNumber(value), &back));
        // Comparing bytes tells -0 from 0, which == treats as equal.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << tessan::cli::formatNumber(value);
    }
    // Beyond the double range as strtod reads it; a plus sign is allowed.
    const struct {
        const char* text;
        double value;
    } readings[] = {{"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0}, {"+0.5", 0.5},
                    {"4.9e-324", 5e-324}};
    for (const auto& r : readings) {
        // No reading below expects -1, so a value left unwritten is noticed.
        double value = -1;
        EXPECT_TRUE(tessan::cli::parseNumber(r.text, &value)) << r.text;
        EXPECT_EQ(value, r.value) << r.text;
    }
    // A sign without digits, two signs, an exponent without digits and a decimal comma are
    // refused, as are the forms 0x10, infinity and nan(1) that strtod takes.
    for (const char* bad : {"+", "+-1", "0x10", "1e", "infinity", "nan(1)", "1,5", "--1"}) {
        double value = 0;
        EXPECT_FALSE(tessan::cli::parseNumber(bad, &value)) << bad;
    }
}

}  // namespace
