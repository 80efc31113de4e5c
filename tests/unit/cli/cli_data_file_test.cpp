/*
 * Checks how reflectivity data in plain columns, ORSO and Igor text become columns of q, r, dr and
 * dq, and what is reported when that fails. Most cases pass a short text straight to the parser
 * under the file name "d", which then prefixes the expected messages; one reads a measured file
 * from the source tree. Resolution is compared as a full width at half maximum, so inputs given as
 * sigma are expected multiplied by kFwhmPerSigma. Numbers are compared exactly, so expected values
 * repeat the arithmetic of the conversion and not its rounded result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/data_file.h"
#include "formats/igor_text.h"
#include "formats/table_writer.h"

namespace {

using tessan::cli::DataFormat;
using tessan::cli::kFwhmPerSigma;
using tessan::cli::MeasuredData;
using tessan::cli::ResolutionKind;

// A refused text is recorded as a failure here but does not stop the test, so the caller goes on
// with whatever the parser left in the data. Leaving out the resolution hands the choice between
// sigma and FWHM to the format.
MeasuredData parsed(const std::string& text, DataFormat format,
                    std::optional<ResolutionKind> resolution = std::nullopt) {
    MeasuredData data;
    std::string error;
    EXPECT_TRUE(tessan::cli::parseDataText(text, "d", format, resolution, &data, &error)) << error;
    return data;
}

const char kOrsoHeader[] =
    "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://example.org/\n"
    "# data_source:\n"
    "#   experiment:\n"
    "#     columns: not this one\n"
    "# columns:\n"
    "# - {name: Qz, unit: 1/angstrom, physical_quantity: 'normal momentum transfer, z'}\n"
    "# - {name: R, physical_quantity: reflectivity}\n"
    "# - {error_of: R, error_type: uncertainty, value_is: sigma}\n"
    "# - {error_of: Qz, error_type: resolution, value_is: sigma}\n"
    "# # Qz (1/angstrom)    R     sR    sQz (1/angstrom)\n";

TEST(CliDataFile, PlainColumnsReadQRdRAndAFwhmResolution) {
    MeasuredData data = parsed("# Q R dR dQ\n0.01, 0.9, 0.05, 0.001\n\n0.02 0.5 0.02 0.002 # x\n",
                               DataFormat::PlainColumns);
    EXPECT_EQ(data.q, (std::vector<double>{0.01, 0.02}));
    EXPECT_EQ(data.r, (std::vector<double>{0.9, 0.5}));
    EXPECT_EQ(data.dr, (std::vector<double>{0.05, 0.02}));
    EXPECT_EQ(data.dq, (std::vector<double>{0.001, 0.002}));
    EXPECT_EQ(data.lines, (std::vector<int>{2, 4}));

    // The same text as a fourth column can mean either width: without an override 0.001 is stored
    // as it stands, while with Sigma it is scaled by kFwhmPerSigma.
    data = parsed("0.01 0.9 0.05 0.001\n", DataFormat::PlainColumns, ResolutionKind::Sigma);
    EXPECT_EQ(data.dq, std::vector<double>{0.001 * kFwhmPerSigma});

    // Two columns: no uncertainties, no resolution; a fifth column is ignored.
    data = parsed("0.01 0.9\n0.02 0.5\n", DataFormat::PlainColumns);
    EXPECT_TRUE(data.dr.empty());
    EXPECT_TRUE(data.dq.empty());
    data = parsed("0.01 0.9 0.05 0.001 7\n", DataFormat::PlainColumns);
    EXPECT_EQ(data.dq, std::vector<double>{0.001});
}

TEST(CliDataFile, OrsoColumnsComeFromTheHeaderAndSigmaBecomesFwhm) {
    std::string rows = "0.01 0.9 0.05 0.0004\n0.02 0.5 0.02 0.0008\n";
    MeasuredData data = parsed(kOrsoHeader + rows, DataFormat::Orso);
    EXPECT_EQ(data.q, (std::vector<double>{0.01, 0.02}));
    EXPECT_EQ(data.dr, (std::vector<double>{0.05, 0.02}));
    EXPECT_EQ(data.dq, (std::vector<double>{0.0004 * kFwhmPerSigma, 0.0008 * kFwhmPerSigma}));
    EXPECT_EQ(data.lines, (std::vector<int>{11, 12}));
    // The override wins over the header.
    data = parsed(kOrsoHeader + rows, DataFormat::Orso, ResolutionKind::Fwhm);
    EXPECT_EQ(data.dq, (std::vector<double>{0.0004, 0.0008}));
    // A resolution column that does not say what its values are holds sigma.
    std::string unsaid = kOrsoHeader;
    // Must match the header's item character for character: if it were not found, find would give
    // npos and replace would throw std::out_of_range.
    const std::string sigmaItem = "# - {error_of: Qz, error_type: resolution, value_is: sigma}\n";
    unsaid.replace(unsaid.find(sigmaItem), sigmaItem.size(),
                   "# - {error_of: Qz, error_type: resolution}\n");
    data = parsed(unsaid + rows, DataFormat::Orso);
    EXPECT_EQ(data.dq, (std::vector<double>{0.0004 * kFwhmPerSigma, 0.0008 * kFwhmPerSigma}));

    // Block-style items, Q in 1/nm, a FWHM resolution, columns in another order, and a
    // second data set that is not read.
    data = parsed(
        "# # ORSO reflectivity data file\n"
        "# columns:\n"
        "#   - name: R\n"
        "#   - name: Qz\n"
        "#     unit: 1/nm\n"
        "#   - error_of: Qz\n"
        "#     value_is: FWHM\n"
        "# data_set: 0\n"
        "0.9 0.1 0.004\n"
        "# data_set: 1\n"
        "0.8 0.2 0.008\n",
        DataFormat::Orso);
    // Q of 0.1 per nm is 0.01 per angstrom, but the product 0.1 * 0.1 is not the same double as
    // the literal 0.01, and the comparison is exact.
    EXPECT_EQ(data.q, std::vector<double>{0.1 * 0.1});
    EXPECT_EQ(data.r, std::vector<double>{0.9});
    EXPECT_TRUE(data.dr.empty());
    // The error item names no unit of its own, so its 0.004 follows Qz from 1/nm to 1/angstrom.
    // Being marked FWHM, it gets no sigma factor.
    EXPECT_EQ(data.dq, std::vector<double>{0.004 * 0.1});
}

TEST(CliDataFile, TablesAndIgorTextReadBackAsData) {
    // Values such as 0.1 / 3 have no short decimal form, so exact equality after reading back
    // holds only if the writers print enough digits to restore each double. The column order Q, R,
    // dR, dQ is the one the plain reader assumes.
    std::vector<tessan::cli::NamedColumn> columns = {
        {"Q", {0.01, 0.125}}, {"R", {0.1, 1e-7}}, {"dR", {0.01, 3e-9}}, {"dQ", {1e-4, 0.1 / 3}}};
    for (DataFormat format : {DataFormat::PlainColumns, DataFormat::IgorText}) {
        std::string text = format == DataFormat::PlainColumns ? tessan::cli::formatTable(columns)
                                                              : tessan::cli::formatIgorText(columns);
        MeasuredData data = parsed(text, format);
        EXPECT_EQ(data.q, columns[0].values);
        EXPECT_EQ(data.r, columns[1].values);
        EXPECT_EQ(data.dr, columns[2].values);
        EXPECT_EQ(data.dq, columns[3].values);
    }
}

// Zero-count bins of a real measurement (R = 0, sR = 0) are left out and counted; the
// rest of the file is read as it stands.
TEST(CliDataFile, PointsWithZeroUncertaintyAreLeftOutAndCounted) {
    // TESSAN_SOURCE_DIR has to be defined as a string literal by the build, since it is joined to
    // the path by literal concatenation.
    const std::string real = TESSAN_SOURCE_DIR "/tests/data/prist5_10K_m_025.Rqz.ort";
    MeasuredData data;
    std::string error;
    // Asserted rather than expected, because the lines below index into the columns and would read
    // past the end of empty ones.
    ASSERT_TRUE(tessan::cli::readDataFile(real, std::nullopt, &data, &error)) << error;
    // 79 points less the 8 with dR = 0 leave 71. The other columns and the line numbers must
    // shrink along with q, or later points would be paired with the wrong values.
    EXPECT_EQ(data.q.size(), 71u);
    EXPECT_EQ(data.dr.size(), 71u);
    EXPECT_EQ(data.dq.size(), 71u);
    EXPECT_EQ(data.lines.front(), 46);
    EXPECT_EQ(data.lines[1], 48);  // line 47 is the first zero-count bin
    EXPECT_EQ(data.q[1], 3.0000000000000001e-03);
    EXPECT_EQ(data.dq[1], 2.0000000000000009e-04 * kFwhmPerSigma);
    for (double dr : data.dr) EXPECT_GT(dr, 0);
    EXPECT_EQ(tessan::cli::leftOutWarning(data, "m.ort"),
              "m.ort: 8 of 79 points have dR = 0 and are left out (the first at line 47)");

    // A format without lines names the point; a file without zeros gives no warning.
    data = parsed("IGOR\nWAVES/D q r dr\nBEGIN\n0.1 1 0.1\n0.2 0 0\nEND\n", DataFormat::IgorText);
    EXPECT_EQ(data.q, std::vector<double>{0.1});
    // Igor waves are addressed by point, not by line, and the wording turns singular for one
    // point: "has" and "is" instead of "have" and "are".
    EXPECT_EQ(tessan::cli::leftOutWarning(data, "d.itx"),
              "d.itx: 1 of 2 points has dR = 0 and is left out (at point 2)");
    EXPECT_EQ(tessan::cli::leftOutWarning(parsed("0.1 1 0.1\n", DataFormat::PlainColumns), "d"), "");
}

// The extension decides first, in either case of letters: a.ort is ORSO although its text is plain
// columns. For other extensions the first line with content decides, past blank lines, leading
// spaces and a carriage return.
TEST(CliDataFile, TheFormatComesFromTheExtensionThenTheFirstLine) {
    const struct {
        const char* path;
        const char* text;
        DataFormat format;
    } cases[] = {
        {"a.ort", "0.1 1\n", DataFormat::Orso},
        {"A.ITX", "0.1 1\n", DataFormat::IgorText},
        {"a.dat", "\n  IGOR\r\nWAVES/D q\n", DataFormat::IgorText},
        {"a.txt", "# # ORSO reflectivity data file\n", DataFormat::Orso},
        {"a.txt", "# Q R\n0.1 1\n", DataFormat::PlainColumns},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tessan::cli::detectDataFormat(c.path, c.text), c.format) << c.path << c.text;
    }
}

TEST(CliDataFile, BadDataIsRefusedWithTheFileAndLine) {
    std::string orso = kOrsoHeader;
    const struct {
        DataFormat format;
        std::string text;
        std::string error;
    } cases[] = {
        {DataFormat::PlainColumns, "0.1 1 0.1\n0.2 x 0.1\n", "d:2: not a number: 'x'"},
        {DataFormat::PlainColumns, "# Q R dR\n0.1 1 0.1\n\n0.2 1\n",
         "d:4: 2 columns, but line 2 has 3"},
        {DataFormat::PlainColumns, "0.1\n", "d:1: a data line needs at least two columns, Q and R"},
        {DataFormat::PlainColumns, "# nothing\n", "d: no data points"},
        {DataFormat::PlainColumns, "0.1 1 0.1\n0.2 nan 0.1\n",
         "d:2: R must be a finite number, not nan"},
        {DataFormat::PlainColumns, "0.1 1 0\n0.2 1 -0\n", "d: no data points: every dR is 0"},
        {DataFormat::PlainColumns, "0.1 1 0\n0.2 1 -1e-300\n", "d:2: dR must be positive, not -1e-300"},
        {DataFormat::PlainColumns, "0.1 1 0\n0.2 1 inf\n", "d:2: dR must be a finite number, not inf"},
        {DataFormat::PlainColumns, "0.1 1 0.1 -0.01\n", "d:1: dQ must not be negative, not -0.01"},
        {DataFormat::Orso, orso + "0.1 1 0.1\n",
         "d:11: 3 columns, but the '# columns:' list names 4"},
        {DataFormat::Orso, "# # ORSO\n0.1 1\n", "d: no '# columns:' list in the header"},
        {DataFormat::Orso, "# columns:\n# - {name: Qz}\n# - {unit: x}\n0.1 1\n",
         "d: column 2 of the '# columns:' list has neither a name nor an error_of"},
        {DataFormat::Orso, "# columns:\n# - {name: Qz}\n0.1\n",
         "d: the '# columns:' list has no R column"},
        {DataFormat::Orso, "# columns:\n# - {name: Qz, unit: 1/m}\n# - {name: R}\n0.1 1\n",
         "d: Qz is in '1/m'; expected 1/angstrom or 1/nm"},
        {DataFormat::IgorText, "IGOR\nWAVES/D q\nBEGIN\n0.1\nEND\n",
         "d: needs at least two waves, Q and R; it holds 1"},
        {DataFormat::IgorText, "IGOR\nWAVES/D q\nBEGIN\n0.1\nEND\nWAVES/D r\nBEGIN\n1\n2\nEND\n",
         "d: wave 'r' has 2 points, but 'q' has 1"},
        {DataFormat::IgorText, "IGOR\nWAVES/D q r dr\nBEGIN\n0.1 1 -1\nEND\n",
         "d: point 1: dR must be positive, not -1"},
    };
    for (const auto& c : cases) {
        MeasuredData data;
        std::string error;
        EXPECT_FALSE(tessan::cli::parseDataText(c.text, "d", c.format, std::nullopt, &data, &error))
            << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    MeasuredData data;
    EXPECT_FALSE(tessan::cli::readDataFile("/nonexistent/d.ort", std::nullopt, &data, &error));
    // The last part is the system's text for a file that does not exist, so it depends on the
    // platform's wording.
    EXPECT_EQ(error, "cannot read '/nonexistent/d.ort': No such file or directory");
}

}  // namespace
