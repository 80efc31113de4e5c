// Every allocation a call makes, failed in turn: the call reports 1 and leaves the
// host's waves and `result` as they were, and the next call succeeds. Covers the
// kernels' tables, the drivers' arrays, the smearing buffers and the weight cache.
#include <gtest/gtest.h>

#include "kernels/memory/fault_injection.h"
#include "quadrature/gauss_weights.h"
#include "tests/unit/reliability/reliability_scenarios.h"
#include "tests/unit/reliability/reliability_threads.h"
#include "tests/unit/support/in_process_plugin.h"

namespace {

using reliability::Outcome;
using reliability::Scenario;
using reliability::sameBits;
namespace fault = tessan::fault_injection;

class AllocationFailure : public InProcessPlugin, public ::testing::WithParamInterface<Scenario> {
protected:
    void TearDown() override {
        fault::failAllocation(0);
        InProcessPlugin::TearDown();
    }
    // A fresh plug-in, so that the weight cache is empty and every call computes its rule.
    void freshPlugin(const Scenario& s) {
        attach();
        NUM_CPUS = s.cpus;
        reliability::setGlobals(host, s);
    }
};

TEST_P(AllocationFailure, EachFailedAllocationGivesOneAndChangesNothing) {
    const Scenario& s = GetParam();
    const int baselineThreads = reliability::threadsBeforeThePlugin();
    freshPlugin(s);
    fault::failAllocation(0);
    const Outcome clean = reliability::run(host, *plugin, s);
    ASSERT_EQ(0, clean.code);
    const int64_t allocations = fault::allocationCount();
    ASSERT_GT(allocations, 0);
    const std::vector<double> untouched = reliability::untouchedOutput(s);

    for (int64_t k = 1; k <= allocations; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k << " of " << allocations);
        freshPlugin(s);
        fault::failAllocation(k);
        const Outcome failed = reliability::run(host, *plugin, s);
        ASSERT_EQ(1, failed.code);
        EXPECT_GE(fault::allocationCount(), k);
        EXPECT_TRUE(sameBits(reliability::kInitialResult, failed.result));
        EXPECT_TRUE(sameBits(s.coefs, failed.coefs));
        EXPECT_TRUE(sameBits(untouched, failed.output));
        EXPECT_EQ(0, failed.modified);
        ASSERT_NE(nullptr, pinstance);
        EXPECT_LE(pinstance->cachedOrderCount(), 1u);

        // The same plug-in, its cache holding the whole rule or none of it, carries on.
        fault::failAllocation(0);
        const Outcome next = reliability::run(host, *plugin, s);
        ASSERT_EQ(0, next.code);
        EXPECT_TRUE(sameBits(clean.result, next.result));
        EXPECT_TRUE(sameBits(clean.output, next.output));
        EXPECT_TRUE(sameBits(s.coefs, next.coefs));
    }
    RecordProperty("fault_points", static_cast<int>(allocations));

    plugin.reset();
    EXPECT_EQ(baselineThreads, reliability::settledThreadsInProcess());
}

INSTANTIATE_TEST_SUITE_P(EveryFunction, AllocationFailure,
                         ::testing::ValuesIn(reliability::allScenarios()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
