// Host-side smearing of the spin pair against the plug-in's own smearing.
#include "fit/evaluation/host_smearing.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "fit_fixture.h"
#include "standin/standin_host.h"

namespace {

// A two-layer film in the magnetic layout: sldFronting, msldFronting, sldBacking,
// msldBacking, background, roughnessBacking, then thickness, sld, msld, roughness.
std::vector<double> magneticFilm(double msld1, double msld2, double background) {
    return {2, 0.97, 0.0, 0.0, 2.07, 0.0, background, 4.0,
            55, 4.5, msld1, 3.0,
            120, 1.2, msld2, 5.0};
}

// The same film for TessanAll, one spin state: each SLD shifted by sign * msld, solvent 0.
std::vector<double> spinState(const std::vector<double>& m, double sign) {
    return {m[0], m[1], m[2] + sign * m[3], m[4] + sign * m[5], m[6], m[7],
            m[8], m[9] + sign * m[10], 0, m[11],
            m[12], m[13] + sign * m[14], 0, m[15]};
}

class HostSmearing : public ::testing::Test {
protected:
    std::vector<double> call(const char* function, const std::vector<double>& coefs, const std::vector<double>& x,
                             int type, size_t outputs) {
        using tessan::standin::Arg;
        fit_fixture::Loaded& l = fit_fixture::loaded();
        TessanWaveHandle y = l.host.makeWave(type, static_cast<int64_t>(outputs));
        const auto r = l.plugin->call(function, {Arg::wave(l.host.makeWave(coefs)), Arg::wave(y),
                                                 Arg::wave(l.host.makeWave(x))});
        EXPECT_EQ(0, r.code);
        return l.host.waveValues(y);
    }

    // Both spin states of `film` smeared on the host side with `rule`.
    std::vector<std::vector<double>> smearedPair(std::vector<double> film, const tessan::fit::SmearingRule& rule) {
        const size_t g = static_cast<size_t>(rule.nodesPerPoint());
        std::vector<double> nodes(q.size() * g);
        rule.nodes(q.data(), fwhm.data(), q.size(), nodes.data());
        const double background = film[6];
        film[6] = 0;
        const std::vector<double> values = call("Tessan_bmagAll", film, nodes, TESSAN_WAVE_COMPLEX128, nodes.size());
        std::vector<std::vector<double>> out(2, std::vector<double>(q.size()));
        rule.fold(values.data(), 2, q.size(), background, out[0].data());
        rule.fold(values.data() + 1, 2, q.size(), background, out[1].data());
        return out;
    }
    std::vector<double> pluginSmeared(const std::vector<double>& coefs) {
        std::vector<double> x = q;
        x.insert(x.end(), fwhm.begin(), fwhm.end());
        return call("TessanAll", coefs, x, TESSAN_WAVE_FLOAT64, q.size());
    }

    std::vector<double> q = {0.008, 0.013, 0.021, 0.04, 0.075, 0.12, 0.2, 0.31};
    std::vector<double> fwhm = {4e-4, 6e-4, 1e-3, 2e-3, 3.7e-3, 6e-3, 0.01, 0.0155};
};

// Each spin state equals TessanAll's smearing of the film it sees, to the bit, for
// stored and computed rules, with magnetic SLDs 0 (both states the same) and not.
TEST_F(HostSmearing, EachSpinStateSmearsAsTheFilmItSees) {
    struct Case {
        int nodes;
        double msld1, msld2, background;
    };
    const Case cases[] = {{17, 0, 0, 3e-7}, {17, 1.3, -0.6, 2e-6}, {1, 0.4, 0, 1e-7},
                          {7, 0, 0.9, 0}, {33, -1.1, 0.5, 5e-7}};
    for (const Case& c : cases) {
        tessan::standin::Host& host = fit_fixture::loaded().host;
        if (c.nodes != 17) host.setGlobal("V_gausspoints", c.nodes);
        else host.removeGlobal("V_gausspoints");
        const std::vector<double> film = magneticFilm(c.msld1, c.msld2, c.background);
        const auto pair = smearedPair(film, tessan::fit::SmearingRule(c.nodes));
        const std::vector<double> up = pluginSmeared(spinState(film, +1));
        const std::vector<double> down = pluginSmeared(spinState(film, -1));
        for (size_t j = 0; j < q.size(); ++j) {
            EXPECT_EQ(up[j], pair[0][j]) << "G " << c.nodes << " Q " << q[j];
            EXPECT_EQ(down[j], pair[1][j]) << "G " << c.nodes << " Q " << q[j];
        }
    }
    fit_fixture::loaded().host.removeGlobal("V_gausspoints");
}

TEST(SmearingRule, NodesSitSymmetricallyWithinThreeAndAHalfSigma) {
    const tessan::fit::SmearingRule rule(17);
    const double q = 0.05, fwhm = 0.005;
    std::vector<double> nodes(17);
    rule.nodes(&q, &fwhm, 1, nodes.data());
    const double sigma = fwhm / 2.3548200450309493;
    EXPECT_EQ(q, nodes[8]);
    for (int g = 0; g < 8; ++g) {
        EXPECT_LT(nodes[g], nodes[g + 1]);
        EXPECT_NEAR(q - nodes[g], nodes[16 - g] - q, 1e-17);
    }
    EXPECT_GT(nodes[0], q - 3.5 * sigma);
    // With the model 1 everywhere the fold gives the Gaussian's mass within +-3.5 sigma.
    const std::vector<double> ones(17, 1.0);
    double out = 0;
    rule.fold(ones.data(), 1, 1, 0.0, &out);
    EXPECT_NEAR(std::erf(3.5 / std::sqrt(2.0)), out, 1e-12);
    EXPECT_THROW(tessan::fit::SmearingRule(-1), std::invalid_argument);
}

}  // namespace
