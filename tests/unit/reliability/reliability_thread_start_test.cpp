// Worker threads that cannot be started, at every worker index: the calling thread
// takes over their share and the results are those of a normal call, bit for bit.
#include <gtest/gtest.h>

#include "drivers/threads/thread_start.h"
#include "kernels/memory/fault_injection.h"
#include "tests/unit/reliability/reliability_scenarios.h"
#include "tests/unit/support/in_process_plugin.h"

namespace {

using reliability::Outcome;
using reliability::Scenario;
using reliability::sameBits;
namespace fault = tessan::fault_injection;

constexpr int32_t kProcessors = 6;

// The all-at-once scenarios that spread their work, on six processors.
std::vector<Scenario> spreadScenarios() {
    std::vector<Scenario> spread;
    for (Scenario s : reliability::allScenarios()) {
        if (s.outputs == 0 || s.cpus == 1) continue;
        s.cpus = kProcessors;
        spread.push_back(s);
    }
    return spread;
}

class ThreadStartFailure : public InProcessPlugin, public ::testing::WithParamInterface<Scenario> {
protected:
    void TearDown() override {
        fault::failThreadStarts(0, 0);
        InProcessPlugin::TearDown();
    }
    // A fresh plug-in has no workers yet, so the next call starts them all.
    void freshPlugin(const Scenario& s) {
        attach();
        NUM_CPUS = s.cpus;
        reliability::setGlobals(host, s);
    }
};

TEST_P(ThreadStartFailure, ResultsAreThoseOfANormalCall) {
    const Scenario& s = GetParam();
    freshPlugin(s);
    fault::failThreadStarts(0, 0);
    const Outcome normal = reliability::run(host, *plugin, s);
    ASSERT_EQ(0, normal.code);
    ASSERT_EQ(kProcessors - 1, fault::threadStartCount());

    for (int64_t first = 1; first < kProcessors; ++first) {
        for (int64_t count : {int64_t(1), int64_t(kProcessors)}) {
            SCOPED_TRACE(testing::Message() << "starts " << first << " to " << first + count - 1 << " fail");
            freshPlugin(s);
            fault::failThreadStarts(first, count);
            const Outcome o = reliability::run(host, *plugin, s);
            ASSERT_EQ(0, o.code);
            EXPECT_EQ(0.0, o.result);
            EXPECT_EQ(1, o.modified);
            EXPECT_TRUE(sameBits(normal.output, o.output));
            EXPECT_GE(fault::threadStartCount(), first);

            // The next call starts the missing workers and agrees as well.
            fault::failThreadStarts(0, 0);
            EXPECT_TRUE(sameBits(normal.output, reliability::run(host, *plugin, s).output));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySpreadFunction, ThreadStartFailure,
                         ::testing::ValuesIn(spreadScenarios()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
