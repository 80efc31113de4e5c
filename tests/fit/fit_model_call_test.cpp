// The host side of a model evaluation against the plug-in called with waves made by
// hand: Q shifted by qOffset, resolutions constant, relative or from the data, FWHM or
// sigma.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fit/evaluation/model_call.h"
#include "fit_fixture.h"

namespace {

using tessan::fit::HostSide;
using tessan::fit::Resolution;

// Checks computeModel against a direct call of the plug-in whose waves are built by hand. Each
// case pairs a HostSide with a function giving the FWHM expected at a shifted Q; the table test
// evaluates one film on one Q grid both ways and compares the two curves. A last test does the
// same with no column and a default HostSide. Model and reference come from the one plug-in the
// fixture loads, so a difference points at the waves computeModel prepares.
struct HostSideCase {
    const char* label;
    HostSide side;
    bool useColumn;
    // The FWHM the plug-in must see at model Q (measured Q + offset), column value c.
    double (*fwhm)(double modelQ, double column);
};

HostSide make(double qOffset, double dQ, double dQPercent, Resolution resolution) {
    HostSide s;
    s.qOffset = qOffset;
    s.dQ = dQ;
    s.dQPercent = dQPercent;
    s.resolution = resolution;
    return s;
}

// NaN stands for a width that is not given: with dQ and dQPercent both NaN, the column is expected
// to pass through.
const double kNan = std::nan("");
// The parameter as test lists and failures show it: its label, not its bytes.
void PrintTo(const HostSideCase& c, std::ostream* out) { *out << c.label; }

const HostSideCase kCases[] = {
    {"columnOnly", make(0, kNan, kNan, Resolution::Fwhm), true,
     [](double, double c) { return c; }},
    {"offsetAndColumn", make(3e-4, kNan, kNan, Resolution::Fwhm), true,
     [](double, double c) { return c; }},
    {"constantFwhmOverColumn", make(0, 0.002, kNan, Resolution::Fwhm), true,
     [](double, double) { return 0.002; }},
    {"constantSigma", make(-2e-4, 0.001, kNan, Resolution::Sigma), false,
     [](double, double) { return 0.001 * tessan::fit::kFwhmPerSigma; }},
    {"percentAtShiftedQ", make(5e-4, kNan, 4.0, Resolution::Fwhm), false,
     [](double q, double) { return 0.04 * q; }},
    {"percentSigma", make(0, kNan, 3.0, Resolution::Sigma), true,
     [](double q, double) { return 0.03 * q * tessan::fit::kFwhmPerSigma; }},
};

class FitModelCall : public ::testing::TestWithParam<HostSideCase> {};

TEST_P(FitModelCall, GivesThePlugInTheShiftedQAndTheFwhm) {
    const HostSideCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> coefficients = fit_fixture::oneLayerFilm();
    const std::vector<double> q = fit_fixture::qGrid(30, 0.01, 0.25);
    std::vector<double> column;
    for (double x : q) column.push_back(0.05 * x);
    std::vector<double> model;
    ASSERT_EQ(tessan::fit::computeModel(*l.plugin, fit_fixture::function(), coefficients,
                                        q, c.useColumn ? column : std::vector<double>{}, c.side,
                                        &model),
              0);

    std::vector<double> qWave;
    for (double x : q) qWave.push_back(x + c.side.qOffset);
    // The widths go behind the Q values in the same wave, so for n points entry n + i is the width
    // of entry i. Bounding the loop by q.size() keeps the reads in the Q half while the wave
    // grows.
    for (size_t i = 0; i < q.size(); ++i) qWave.push_back(c.fwhm(qWave[i], column[i]));
    TessanWaveHandle out = l.host.makeWave(TESSAN_WAVE_FLOAT64, int64_t(q.size()));
    using tessan::standin::Arg;
    ASSERT_EQ(l.plugin
                  ->call("TessanAll", {Arg::wave(l.host.makeWave(coefficients)), Arg::wave(out),
                                       Arg::wave(l.host.makeWave(qWave))})
                  .code,
              0);
    // The comparison is exact, so even a last-digit difference in a Q or a width that changes the
    // curve fails here.
    EXPECT_EQ(model, l.host.waveValues(out));
}

INSTANTIATE_TEST_SUITE_P(Table, FitModelCall, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FitModelCall, WithoutAnyResolutionTheCallDoesNotSmear) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> coefficients = fit_fixture::oneLayerFilm();
    const std::vector<double> q = fit_fixture::qGrid(10, 0.01, 0.2);
    std::vector<double> model;
    ASSERT_EQ(tessan::fit::computeModel(*l.plugin, fit_fixture::function(), coefficients,
                                        q, {}, {}, &model),
              0);
    TessanWaveHandle out = l.host.makeWave(TESSAN_WAVE_FLOAT64, int64_t(q.size()));
    using tessan::standin::Arg;
    // The third wave holds Q alone, half the length used above, which is how this call asks for no
    // smearing.
    ASSERT_EQ(l.plugin
                  ->call("TessanAll", {Arg::wave(l.host.makeWave(coefficients)), Arg::wave(out),
                                       Arg::wave(l.host.makeWave(q))})
                  .code,
              0);
    EXPECT_EQ(model, l.host.waveValues(out));
}

}  // namespace

