// Where a series' values come from: keys of an ORSO header (a table of paths into a
// small header, and the measured file of tests/data), file names by a regular
// expression, and the count of a typed list; then the series table as CSV.
#include "formats/series_table.h"
#include "formats/series_values.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>

#include "formats/text_file.h"

namespace {

using tessan::cli::HeaderValue;

// A small header with one entry of each kind the cases need: a quantity with a unit, a bare
// number, a list of maps, and timestamps with and without an offset. The last comment line follows
// a data row, so it lies outside the leading header block.
const char kHeader[] =
    "# # ORSO reflectivity data file | 1.0 standard | YAML encoding\n"
    "# data_source:\n"
    "#   sample:\n"
    "#     name: film\n"
    "#     sample_parameters:\n"
    "#       temperature: {magnitude: 310.5, unit: K}\n"
    "#       field: 0.25\n"
    "#   measurement:\n"
    "#     data_files:\n"
    "#     - file: a.hdf\n"
    "#       timestamp: 2023-11-29T10:12:45\n"
    "#     - file: b.hdf\n"
    "#       timestamp: 2023-11-29T12:12:45+01:00\n"
    "# data_set: 0\n"
    "# columns:\n"
    "# - {name: Qz, unit: 1/angstrom}\n"
    "# - {name: R}\n"
    "# - {name: sR}\n"
    "0.01 0.9 0.01\n"
    "# later: 1\n";

// One path and what reading it should give. A NaN value marks a refusal, and words then holds part
// of the error text in place of the unit.
struct KeyCase {
    const char* name;
    const char* key;
    double value;        // NaN: refused
    const char* words;   // the unit, or words of the refusal
    bool timestamp = false;
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class OrsoHeaderKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(OrsoHeaderKey, ReadsOrRefusesThePath) {
    const KeyCase& c = GetParam();
    HeaderValue value;
    std::string error;
    // The name run.ort is only a label for messages, as the text itself comes from memory.
    const bool ok = tessan::cli::orsoHeaderValue(kHeader, "run.ort", "--series-key", c.key, &value, &error);
    if (std::isnan(c.value)) {
        ASSERT_FALSE(ok);
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the file name.
        EXPECT_EQ(error.rfind("run.ort", 0), 0u) << error;
        return;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(value.value, c.value);
    EXPECT_EQ(value.unit, c.words);
    EXPECT_EQ(value.timestamp, c.timestamp);
}

// A number in a path selects a list entry, counted from 0. A timestamp without an offset is taken
// as UTC, giving 1701252765. The second one, 12:12:45+01:00, is 11:12:45 UTC, exactly 3600 seconds
// later.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrsoHeaderKey,
    ::testing::Values(
        KeyCase{"Quantity", "data_source.sample.sample_parameters.temperature", 310.5, "K"},
        KeyCase{"Number", "data_source.sample.sample_parameters.field", 0.25, ""},
        KeyCase{"TimestampInAList", "data_source.measurement.data_files.0.timestamp", 1701252765, "", true},
        KeyCase{"TimestampWithOffset", "data_source.measurement.data_files.1.timestamp", 1701256365, "",
                true},
        KeyCase{"MissingKeyListsTheKeysThere", "data_source.sample.temp", NAN,
                "has no data_source.sample.temp for --series-key data_source.sample.temp "
                "(data_source.sample has keys name, sample_parameters)"},
        KeyCase{"IndexBeyondTheList", "data_source.measurement.data_files.2.file", NAN,
                "data_files has a list of 2 entries"},
        KeyCase{"NotANumber", "data_source.sample.name", NAN, "is not a number, a quantity"},
        KeyCase{"AMapIsNoValue", "data_source.sample", NAN, "is not a number"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(OrsoHeaderKeyFile, ReadsTheMeasuredFileAndRefusesPlainColumns) {
    std::string text, error;
    ASSERT_TRUE(tessan::cli::readTextFile(TESSAN_SOURCE_DIR "/tests/data/prist5_10K_m_025.Rqz.ort",
                                          &text, &error))
        << error;
    HeaderValue value;
    ASSERT_TRUE(tessan::cli::orsoHeaderValue(text, "prist5.ort", "key", "data_source.sample.sample_parameters.tempMean",
                                             &value, &error))
        << error;
    // The value is returned as the header states it; a negative number gets no special treatment.
    EXPECT_EQ(value.value, -9999.0);
    // Text without an ORSO header is refused as a whole, and the message names the option that
    // asked for the key.
    EXPECT_FALSE(tessan::cli::orsoHeaderValue("0.01 1 0.1\n", "plain.dat", "--series-key", "a", &value, &error));
    EXPECT_EQ(error, "plain.dat: not an ORSO file; --series-key reads the key from an ORSO header");
}

TEST(SeriesTimestamps, BecomeSecondsAfterTheEarliest) {
    // The fields are value, timestamp flag and unit. The earliest timestamp is 40.0, so 100.5
    // becomes 60.5. The plain 7.0 is smaller but is no timestamp, so it neither sets the origin
    // nor changes.
    std::vector<HeaderValue> values = {{100.5, true, ""}, {40.0, true, ""}, {7.0, false, "K"}};
    tessan::cli::relativeToFirstTimestamp(&values);
    EXPECT_EQ(values[0].value, 60.5);
    EXPECT_EQ(values[1].value, 0.0);
    EXPECT_EQ(values[2].value, 7.0);
}

TEST(SeriesNamePattern, TakesTheGroupOrTheWholeMatchAndNamesWhatFails) {
    std::string error;
    // The inner group is non-capturing, so the pattern has a single capturing group, and its text
    // is the value.
    auto group = tessan::cli::SeriesNamePattern::compile("--series-regex", "T(\\d+(?:\\.\\d+)?)K", &error);
    ASSERT_TRUE(group) << error;
    double value = 0;
    // The folder name T2K.dir would match as well and give 2, so only the last path component may
    // be searched.
    ASSERT_TRUE(group->valueOf("runs/T2K.dir/film_T12.5K.ort", &value, &error)) << error;
    EXPECT_EQ(value, 12.5);  // the name, not the folder
    EXPECT_FALSE(group->valueOf("film.ort", &value, &error));
    EXPECT_EQ(error, "film.ort: the name does not match --series-regex 'T(\\d+(?:\\.\\d+)?)K'");

    // Without a group the whole match is the value. The pattern also accepts letters, so a match
    // can still fail to be a number, as beef does.
    auto whole = tessan::cli::SeriesNamePattern::compile("--series-regex", "[0-9a-f]+$", &error);
    ASSERT_TRUE(whole) << error;
    ASSERT_TRUE(whole->valueOf("scan_0042", &value, &error)) << error;
    // Leading zeros do not make the number octal: 0042 is 42.
    EXPECT_EQ(value, 42.0);
    EXPECT_FALSE(whole->valueOf("scan_beef", &value, &error));
    EXPECT_EQ(error, "scan_beef: --series-regex '[0-9a-f]+$' matches 'beef', not a number");

    EXPECT_FALSE(tessan::cli::SeriesNamePattern::compile("--series-regex", "T(\\d+", &error));
    EXPECT_NE(error.find("--series-regex 'T(\\d+': missing )"), std::string::npos) << error;
    // With two groups it would be unclear which one holds the value, so the pattern is refused
    // when it is compiled.
    EXPECT_FALSE(tessan::cli::SeriesNamePattern::compile("regex", "(a)(b)", &error));
    EXPECT_NE(error.find("more than one group"), std::string::npos) << error;
}

// A pattern that backtracking engines take exponential time over stays linear.
TEST(SeriesNamePattern, NestedRepetitionOnALongNameEndsAtOnce) {
    std::string error;
    auto pattern = tessan::cli::SeriesNamePattern::compile("--series-regex", "^(a+)+$", &error);
    ASSERT_TRUE(pattern) << error;
    double value = 0;
    // The final b rules out a match, which is what drives a backtracking engine through every way
    // of splitting the run of a's.
    EXPECT_FALSE(pattern->valueOf(std::string(5000, 'a') + "b", &value, &error));
}

TEST(SeriesValueCount, OnePerFile) {
    std::string error;
    EXPECT_TRUE(tessan::cli::checkSeriesValueCount("--series-values", 3, 3, &error));
    // The count of values comes first and the count of files second. A single value is not spread
    // over all the files.
    EXPECT_FALSE(tessan::cli::checkSeriesValueCount("--series-values", 1, 4, &error));
    EXPECT_EQ(error, "--series-values gives 1 value for 4 files; give one per file, in the same order");
}

TEST(SeriesCsv, EmptyFieldsWhereARowHasNoneAndQuotedText) {
    tessan::cli::SeriesTable table;
    table.names = {"thickness1", "d2o.scale"};
    // The second sigma is NaN and must become an empty field, not the text nan.
    table.rows.push_back({"a.ort", 10, "converged", "", {120.5, 0.97}, {0.25, NAN}, 1.25});
    // A failed row still fills all the columns: the series value, two values with their sigmas and
    // chi squared make six empty fields before the status. Text with commas or quotes is quoted,
    // with inner quotes doubled.
    table.rows.push_back({"b,\"c\".ort", NAN, "bad input", "b,\"c\".ort:3: not a number", {}, {}, NAN});
    EXPECT_EQ(tessan::cli::seriesCsv(table),
              "file,series_value,thickness1,thickness1_sigma,d2o.scale,d2o.scale_sigma,"
              "chi2_per_point,status,message\n"
              "a.ort,10,120.5,0.25,0.97,,1.25,converged,\n"
              "\"b,\"\"c\"\".ort\",,,,,,,bad input,\"b,\"\"c\"\".ort:3: not a number\"\n");
}

}  // namespace
