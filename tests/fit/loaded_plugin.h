// The built plug-in module loaded into a stand-in host, for tests of the fitting
// library's host-side parts.
#ifndef TESSAN_TESTS_FIT_LOADED_PLUGIN_H
#define TESSAN_TESTS_FIT_LOADED_PLUGIN_H

#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "standin/standin_host.h"

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        plugin = tessan::standin::Plugin::load(host, TESSAN_MODULE_PATH, &error);
        ASSERT_TRUE(plugin) << error;
    }

    // TessanAll or Tessan_imagAll at x (Q values, optionally followed by resolutions).
    std::vector<double> callReal(const std::string& function, const std::vector<double>& coefs,
                                 const std::vector<double>& x, size_t outputs) {
        using tessan::standin::Arg;
        TessanWaveHandle y = host.makeWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(outputs));
        const auto r = plugin->call(function, {Arg::wave(host.makeWave(coefs)), Arg::wave(y),
                                               Arg::wave(host.makeWave(x))});
        EXPECT_EQ(0, r.code);
        return host.waveValues(y);
    }
    // Tessan_bmagAll at q: (up, down) pairs interleaved.
    std::vector<double> callMagnetic(const std::vector<double>& coefs, const std::vector<double>& q) {
        using tessan::standin::Arg;
        TessanWaveHandle y = host.makeWave(TESSAN_WAVE_COMPLEX128, static_cast<int64_t>(q.size()));
        const auto r = plugin->call("Tessan_bmagAll", {Arg::wave(host.makeWave(coefs)), Arg::wave(y),
                                                       Arg::wave(host.makeWave(q))});
        EXPECT_EQ(0, r.code);
        return host.waveValues(y);
    }

    tessan::standin::Host host;
    std::unique_ptr<tessan::standin::Plugin> plugin;
};

#endif
