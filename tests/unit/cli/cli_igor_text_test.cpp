/*
 * Checks that numeric columns survive being written as text and read again, both as Igor Text and
 * as a plain table. Columns travel as NamedColumn lists: the formatters turn them into one string
 * and the parsers turn a string back into values, or refuse it with the file name and line. Finite
 * values are compared for exact equality, so the writers must print enough digits to restore each
 * double. The Igor Text reader is also given hand-written input, both well-formed and malformed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/igor_text.h"
#include "formats/number_rows.h"
#include "formats/table_writer.h"

namespace {

using tessan::cli::NamedColumn;

// Reads text that must be valid. A refusal is recorded as a failure with the parser's message, but
// the waves are still returned, so callers check the size before indexing.
std::vector<NamedColumn> parsed(const std::string& text) {
    std::vector<NamedColumn> waves;
    std::string error;
    EXPECT_TRUE(tessan::cli::parseIgorText(text, "w.itx", &waves, &error)) << error;
    return waves;
}

TEST(CliIgorText, WavesSurviveARoundTrip) {
    // 0.1 / 3 has no short decimal form and 1e-300 needs its exponent, so both are lost if digits
    // are dropped. The third name holds a space and has to be quoted.
    std::vector<NamedColumn> waves = {
        {"Q", {0.01, 0.1 / 3}}, {"R_model", {1.0, 1e-300}}, {"odd name", {NAN, -INFINITY}}};
    std::string text = tessan::cli::formatIgorText(waves);
    EXPECT_EQ(text.rfind("IGOR\nWAVES/D\tQ\tR_model\t'odd name'\nBEGIN\n", 0), 0u) << text;
    EXPECT_NE(text.find("\tNaN\n"), std::string::npos) << text;
    std::vector<NamedColumn> back = parsed(text);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].values, waves[0].values);
    EXPECT_EQ(back[1].values, waves[1].values);
    EXPECT_EQ(back[2].name, "odd name");
    // NaN is unequal to itself, so comparing the vectors as the lines above do would fail even on
    // a correct result.
    EXPECT_TRUE(std::isnan(back[2].values[0]));
    EXPECT_EQ(back[2].values[1], -INFINITY);

    // Waves of different lengths go into blocks of their own.
    back = parsed(tessan::cli::formatIgorText({{"a", {1, 2}}, {"b", {3}}}));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].values, (std::vector<double>{1, 2}));
    EXPECT_EQ(back[1].values, std::vector<double>{3});
}

TEST(CliIgorText, ReadsWhatTheHostWrites) {
    // Mixes forms the reader must take: CRLF and LF line ends, names separated by a comma, a
    // quoted name, INF, and spaces or tabs before numbers. The X line yields no wave, and N=(1)
    // still counts as one-dimensional, unlike N=(3,2) below.
    std::vector<NamedColumn> waves = parsed(
        "IGOR\r\n"
        "WAVES/D/O\tqq, 'R data'\r\n"
        "BEGIN\r\n"
        "\t0.01\t0.98\r\n"
        "\t0.02\tINF\r\n"
        "END\r\n"
        "X SetScale/P x 0,1,\"\", qq; SetScale y 0,0,\"\", qq\r\n"
        "\r\n"
        "WAVES/S/N=(1) dr\n"
        "BEGIN\n"
        "  0.5\n"
        "END\n");
    ASSERT_EQ(waves.size(), 3u);
    EXPECT_EQ(waves[0].name, "qq");
    EXPECT_EQ(waves[1].name, "R data");
    EXPECT_EQ(waves[1].values, (std::vector<double>{0.98, INFINITY}));
    EXPECT_EQ(waves[2].values, std::vector<double>{0.5});
}

TEST(CliIgorText, MalformedFilesAreRefusedWithTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "w.itx:1: not an Igor Text file: it is empty"},
        {"\n0.1 0.2\n", "w.itx:2: not an Igor Text file: the first line is not IGOR"},
        {"IGOR\nWAVES/D a b\nBEGIN\n1 2\n3\nEND\n",
         "w.itx:5: 1 numbers, but WAVES on line 2 names 2 waves"},
        {"IGOR\nWAVES/D a\nBEGIN\n1e\nEND\n", "w.itx:4: not a number: '1e'"},
        {"IGOR\nWAVES/D a\nBEGIN\n1\n", "w.itx:2: the block has no END"},
        {"IGOR\nWAVES/D a\nWAVES/D b\n", "w.itx:3: WAVES on line 2 has no BEGIN"},
        {"IGOR\nBEGIN\n", "w.itx:2: BEGIN without WAVES"},
        {"IGOR\nWAVES/C a\n", "w.itx:2: complex waves are not supported"},
        {"IGOR\nWAVES/T a\n", "w.itx:2: text waves are not numbers"},
        {"IGOR\nWAVES/N=(3,2) a\n", "w.itx:2: multi-dimensional waves are not supported"},
        {"IGOR\nWAVES/D\n", "w.itx:2: WAVES names no waves"},
        // A quote cannot be written back inside a quoted name.
        {"IGOR\nWAVES/D x'\n", "w.itx:2: the wave name x' holds a quote"},
        {"IGOR\nWAVES/D 'x\n", "w.itx:2: a quoted wave name has no closing quote"},
        {"IGOR\nhello\n", "w.itx:2: expected WAVES, BEGIN or X, not 'hello'"},
    };
    for (const auto& c : cases) {
        std::vector<NamedColumn> waves;
        std::string error;
        EXPECT_FALSE(tessan::cli::parseIgorText(c.text, "w.itx", &waves, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(CliTableWriter, AHeaderLineThenRowsThatReadBackExactly) {
    std::vector<NamedColumn> columns = {{"Q", {0.1, 0.2}}, {"R_model", {1.0 / 3, NAN}}};
    std::string text = tessan::cli::formatTable(columns);
    EXPECT_EQ(text.substr(0, text.find('\n')), "# Q\tR_model");
    std::vector<tessan::cli::NumberRow> rows;
    std::string error;
    // The header starts with '#', and the reader must pass over it: three lines of text give two
    // rows.
    ASSERT_TRUE(tessan::cli::parseNumberRows(text, "t", &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values, (std::vector<double>{0.1, 1.0 / 3}));
    EXPECT_TRUE(std::isnan(rows[1].values[1]));
}

}  // namespace
