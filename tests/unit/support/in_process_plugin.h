// A fixture that runs the plug-in linked into the test program under the stand-in
// host, so tests can also reach inside it (NUM_CPUS, fault injection). Every call the
// thread rule lets split gets its full team, however small the fixture: the workers'
// paths are what these tests exercise. The sizing of teams by work has its own tests,
// which switch this off.
#ifndef TESSAN_TESTS_UNIT_IN_PROCESS_PLUGIN_H
#define TESSAN_TESTS_UNIT_IN_PROCESS_PLUGIN_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/threads/thread_rule.h"
#include "host/num_cpus.h"
#include "host/xop_abi.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"

extern "C" int XOPMain(XOPRecord* record);

class InProcessPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        savedCpus = NUM_CPUS;
        tessan::fault_injection::spreadRegardlessOfWork(true);
        attach();
    }
    void TearDown() override {
        plugin.reset();
        NUM_CPUS = savedCpus;
        tessan::fault_injection::spreadRegardlessOfWork(false);
    }

    // Loads the plug-in (again): XOPMain, entry points; the previous copy is cleaned up first.
    void attach() {
        plugin.reset();
        std::string error;
        tessan::standin::Declarations declarations;
        ASSERT_TRUE(tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres",
                                                  &declarations, &error))
            << error;
        plugin = tessan::standin::Plugin::attach(host, XOPMain, declarations);
        ASSERT_TRUE(plugin);
    }

    TessanWaveHandle wave(const std::vector<double>& values) { return host.makeWave(values); }

    // Calls an all-at-once function on (coef, y, x); result starts at `initial`.
    tessan::standin::CallResult callAll(const std::string& name, TessanWaveHandle coef,
                                TessanWaveHandle y, TessanWaveHandle x, double initial = 42.0) {
        using tessan::standin::Arg;
        return plugin->call(name, {Arg::wave(coef), Arg::wave(y), Arg::wave(x)}, initial);
    }

    tessan::standin::Host host;
    std::unique_ptr<tessan::standin::Plugin> plugin;
    int32_t savedCpus = 1;
};

#endif
