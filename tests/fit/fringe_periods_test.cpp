// The fringe spectrum of R Q^4 peaks at every distance between two interfaces: each
// layer's thickness and the sums of adjacent ones, within the spectrum's resolution
// (and the few per cent by which refraction stretches a thick layer's period).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fit/evaluation/model_call.h"
#include "fit/methods/fringe_periods.h"
#include "fit_fixture.h"

namespace {

struct SpectrumCase {
    const char* label;
    std::vector<double> film;      // TessanAll coefficients
    std::vector<double> expected;  // interface distances, Å
};

void PrintTo(const SpectrumCase& c, std::ostream* out) { *out << c.label; }

const SpectrumCase kSpectra[] = {
    {"oneLayer380", fit_fixture::oneLayerFilm(380.0, 3.5, 5.0, 3.0), {380}},
    {"twoLayers850On420", {2, 1, 0, 2.07, 1e-7, 3, 850, 3.5, 0, 5, 420, 6.0, 0, 4}, {420, 850, 1270}},
};

class FringeSpectrumPeaks : public ::testing::TestWithParam<SpectrumCase> {};

TEST_P(FringeSpectrumPeaks, LieAtTheDistancesBetweenInterfaces) {
    const SpectrumCase& c = GetParam();
    fit_fixture::Loaded& l = fit_fixture::loaded();
    const std::vector<double> q = fit_fixture::qGrid(300, 0.005, 0.25);
    std::vector<double> dq, r;
    for (double value : q) dq.push_back(0.01 * value);
    ASSERT_EQ(tessan::fit::computeModel(*l.plugin, fit_fixture::function(), c.film, q, dq, {}, &r), 0);
    const tessan::fit::FringeSpectrum spectrum = tessan::fit::fringeSpectrum(q, r, 3000);
    ASSERT_FALSE(spectrum.distance.empty());
    const std::vector<tessan::fit::FringePeak> peaks = tessan::fit::fringePeaks(spectrum, 0.1, 12);
    ASSERT_GE(peaks.size(), c.expected.size());
    for (double distance : c.expected) {
        bool seen = false;
        for (size_t i = 0; i < c.expected.size(); ++i)  // among the strongest
            seen = seen || std::fabs(peaks[i].distance - distance) <= 0.5 * spectrum.width + 0.015 * distance;
        EXPECT_TRUE(seen) << distance;
    }
    // A curve too short to read, and one that never falls from its first value.
    EXPECT_TRUE(tessan::fit::fringeSpectrum({0.01, 0.02}, {1, 0.5}, 3000).distance.empty());
    EXPECT_TRUE(tessan::fit::fringeSpectrum(q, std::vector<double>(q.size(), 1.0), 3000).distance.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FringeSpectrumPeaks, ::testing::ValuesIn(kSpectra),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
