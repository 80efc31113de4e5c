// A stand-in host with the built plug-in module loaded, for tests through the real
// boundary. Tests call functions by name with waves made from vectors.
#ifndef TESSAN_TESTS_HOST_HOST_FIXTURE_H
#define TESSAN_TESTS_HOST_HOST_FIXTURE_H

#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "standin/standin_host.h"

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override { load(); }

    // (Re)loads the module under the host's current version; the previous copy is
    // cleaned up and unloaded first.
    void load() {
        plugin.reset();
        std::string error;
        plugin = tessan::standin::Plugin::load(host, TESSAN_MODULE_PATH, &error);
        ASSERT_TRUE(plugin) << error;
    }

    TessanWaveHandle wave(const std::vector<double>& values) { return host.makeWave(values); }
    TessanWaveHandle zeros(int64_t points) { return host.makeWave(TESSAN_WAVE_FLOAT64, points); }
    std::vector<double> values(TessanWaveHandle w) const { return host.waveValues(w); }

    // A point function (coefficient wave, Q); the result slot starts as `initial`.
    tessan::standin::CallResult callPoint(const std::string& name, TessanWaveHandle coef, double q,
                                  double initial = 42.0) {
        using tessan::standin::Arg;
        return plugin->call(name, {Arg::wave(coef), Arg::number(q)}, initial);
    }
    // An all-at-once function (coefficient, output and Q waves).
    tessan::standin::CallResult callAll(const std::string& name, TessanWaveHandle coef, TessanWaveHandle y,
                                TessanWaveHandle x, double initial = 42.0) {
        using tessan::standin::Arg;
        return plugin->call(name, {Arg::wave(coef), Arg::wave(y), Arg::wave(x)}, initial);
    }

    tessan::standin::Host host;
    std::unique_ptr<tessan::standin::Plugin> plugin;
};

#endif
