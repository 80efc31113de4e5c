// Data files read with a column list: angles and counts become one reflectivity curve.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "formats/column_data.h"
#include "formats/column_list.h"
#include "fit/problem/instrument.h"

namespace {

using tessan::cli::MeasuredData;

constexpr double kLambda = 1.5406;

bool read(const std::string& list, const std::string& text, MeasuredData* data, std::string* error) {
    std::vector<tessan::cli::DataColumn> columns;
    return tessan::cli::parseColumnList(list, &columns, error) &&
           tessan::cli::parseColumnData(text, "lab.dat", columns, kLambda, data, error);
}

MeasuredData readOk(const std::string& list, const std::string& text) {
    MeasuredData data;
    std::string error;
    EXPECT_TRUE(read(list, text, &data, &error)) << error;
    return data;
}

TEST(CliColumnData, CountsBecomeRatesWithPoissonErrorsCarriedTheSameWay) {
    // 2θ, counts, time (s), attenuation: rate = counts × attenuation / time.
    const MeasuredData data =
        readOk("2theta, counts time attenuation", "# lab\n0.2 400 2 10\n0.4 0 1 1\n0.6 25 4 1\n");
    EXPECT_EQ(data.theta, (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_DOUBLE_EQ(data.q[0], tessan::fit::qOfTheta(0.1, kLambda));
    EXPECT_EQ(data.r, (std::vector<double>{2000, 0, 6.25}));
    // sqrt(400) × 10 / 2; an empty bin counts as one count's error; sqrt(25) / 4.
    EXPECT_EQ(data.dr, (std::vector<double>{100, 1, 1.25}));
    EXPECT_EQ(data.lines, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(data.scans, 1u);

    // The counts' own uncertainty in place of Poisson's; θ columns as they are; Q data.
    EXPECT_EQ(readOk("theta counts dr", "0.1 100 7\n").dr, std::vector<double>{7});
    const MeasuredData q = readOk("skip q r dr dq", "9 0.01 0.5 0.01 0.001\n");
    EXPECT_TRUE(q.theta.empty());
    EXPECT_EQ(q.q, std::vector<double>{0.01});
    EXPECT_EQ(q.dq, std::vector<double>{0.001});
}

TEST(CliColumnData, ScansMergeIntoOneCurveInOrderOfAngle) {
    // Without a scan column a new scan starts where the angle falls back; attenuated
    // low angles and an unattenuated scan that overlaps them join by their rates.
    const std::string file = "0.2 500 1 100\n0.4 300 1 100\n0.3 40000 1 1\n0.5 9000 1 1\n";
    const MeasuredData data = readOk("2theta counts time attenuation", file);
    EXPECT_EQ(data.scans, 2u);
    EXPECT_EQ(data.theta, (std::vector<double>{0.1, 0.15, 0.2, 0.25}));
    EXPECT_EQ(data.r, (std::vector<double>{50000, 40000, 30000, 9000}));
    EXPECT_EQ(data.lines, (std::vector<int>{1, 3, 2, 4}));
    // A scan column says where scans start, also where the angle goes on rising.
    const MeasuredData numbered = readOk("scan 2theta r", "1 0.2 1\n1 0.4 1\n2 0.5 1\n2 0.6 1\n");
    EXPECT_EQ(numbered.scans, 2u);
}

TEST(CliColumnData, SkipsAnglesAtOrBelowZeroAndCountsThem) {
    const MeasuredData data = readOk("2theta counts", "-0.02 9000\n0 9500\n0.02 9000\n");
    EXPECT_EQ(data.theta, std::vector<double>{0.01});
    EXPECT_EQ(data.skippedAngles, 2u);
    EXPECT_EQ(tessan::cli::skippedAngleWarning(data, "lab.dat"),
              "lab.dat: 2 of 3 points lie at θ <= 0 and are skipped (the first at line 1)");
}

struct Refused {
    const char* name;
    const char* list;
    const char* text;
    const char* message;
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class CliColumnDataRefuses : public testing::TestWithParam<Refused> {};

TEST_P(CliColumnDataRefuses, WithTheFileAndLine) {
    MeasuredData data;
    std::string error;
    EXPECT_FALSE(read(GetParam().list, GetParam().text, &data, &error));
    EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliColumnDataRefuses,
    testing::Values(
        Refused{"widthDiffers", "2theta counts", "0.1 5\n0.2 5 1\n", "lab.dat:2: 3 columns, but the column list names 2"},
        Refused{"thetaBeyond90", "theta r", "0.1 1\n95 1\n", "lab.dat:2: theta lies beyond 90°: 95"},
        Refused{"twoThetaBeyond180", "2theta r", "181 1\n", "lab.dat:1: 2theta lies beyond 180°: 181"},
        Refused{"negativeCounts", "2theta counts", "0.1 -3\n", "lab.dat:1: counts must not be negative, not -3"},
        Refused{"zeroTime", "2theta counts time", "0.1 3 0\n", "lab.dat:1: time must be positive, not 0"},
        Refused{"attenuationBelowOne", "2theta counts time attenuation", "0.1 3 1 0.5\n",
                "lab.dat:1: attenuation is the factor by which the beam was reduced, 1 or more, not 0.5"},
        Refused{"notIncreasingInAScan", "scan 2theta r", "1 0.2 1\n1 0.2 1\n",
                "lab.dat:2: 2theta 0.2 does not increase within its scan (line 1 has 0.2)"},
        Refused{"notFinite", "2theta r", "0.1 nan\n", "lab.dat:1: r must be a finite number, not nan"},
        Refused{"unknownName", "2theta intensity", "", "columns: unknown column 'intensity'; the names are "
                "2theta, theta, q, r, dr, counts, time, attenuation, scan, dq, dtheta, skip"},
        Refused{"nameTwice", "2theta r r", "", "columns: 'r' is named twice"},
        Refused{"noAbscissa", "r dr", "", "columns: name one of 2theta, theta and q"},
        Refused{"twoAbscissae", "2theta theta r", "", "columns: name one of 2theta, theta and q"},
        Refused{"timeWithoutCounts", "2theta r time", "", "columns: time and attenuation go with counts"},
        Refused{"dthetaWithQ", "q r dtheta", "", "columns: dtheta goes with angles (2theta or theta), not with q"},
        Refused{"dqWithAngles", "2theta r dq", "", "columns: dq goes with q; angles take dtheta"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
