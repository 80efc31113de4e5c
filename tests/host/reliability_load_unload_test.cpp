// Loading and unloading the built module many times in one process, and a second copy
// coming and going while host threads call the first.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "standin/standin_host.h"
#include "tests/host/scratch_directory.h"
#include "tests/unit/reliability/reliability_scenarios.h"
#include "tests/unit/reliability/reliability_threads.h"

namespace {

using reliability::Outcome;
using reliability::Scenario;
using reliability::sameBits;

// One call of every function, each spread over the workers as far as its work goes (the
// Parratt call always is); they agree with one fixed set of globals (the block globals
// set, V_gausspoints absent).
std::vector<Scenario> everyFunction() {
    std::vector<Scenario> chosen;
    for (const Scenario& s : reliability::allScenarios()) {
        for (const char* name : {"TessanBlock", "TessanImagBlock", "ParrattThreads", "BmagBlock",
                                 "TessanAllSmearedThreads", "TessanImagAllBlock"})
            if (s.name == name) chosen.push_back(s);
    }
    return chosen;
}

std::unique_ptr<tessan::standin::Plugin> load(tessan::standin::Host& host, const std::string& path) {
    std::string error;
    std::unique_ptr<tessan::standin::Plugin> plugin = tessan::standin::Plugin::load(host, path, &error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

bool stillMapped(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// Calls every scenario and says whether each agrees with `expected` bit for bit.
bool agrees(tessan::standin::Host& host, const tessan::standin::Plugin& plugin, const std::vector<Scenario>& all,
            const std::vector<Outcome>& expected) {
    for (size_t i = 0; i < all.size(); ++i) {
        const Outcome o = reliability::run(host, plugin, all[i]);
        if (o.code != 0 || !sameBits(expected[i].result, o.result) ||
            !sameBits(expected[i].output, o.output))
            return false;
    }
    return true;
}

std::vector<Outcome> expectedOutcomes(tessan::standin::Host& host, const tessan::standin::Plugin& plugin,
                                      const std::vector<Scenario>& all) {
    std::vector<Outcome> expected;
    for (const Scenario& s : all) {
        expected.push_back(reliability::run(host, plugin, s));
        EXPECT_EQ(0, expected.back().code) << s.name;
    }
    return expected;
}

TEST(LoadUnload, AHundredCyclesLeaveNoThreadAndNoModuleBehind) {
    const std::vector<Scenario> all = everyFunction();
    ASSERT_EQ(6u, all.size());
    const int baseline = reliability::threadsBeforeThePlugin();
    ASSERT_GT(baseline, 0);
    std::vector<Outcome> expected;
    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        {
            tessan::standin::Host host;  // its waves go with it
            reliability::setBlockGlobals(host);
            std::unique_ptr<tessan::standin::Plugin> plugin = load(host, TESSAN_MODULE_PATH);
            ASSERT_TRUE(plugin);
            if (cycle == 0) expected = expectedOutcomes(host, *plugin, all);
            ASSERT_TRUE(agrees(host, *plugin, all, expected));
            // The calls were spread: the workers are running until the clean-up.
            if (reliability::processorsAvailable() > 1) {
                ASSERT_LT(baseline, reliability::threadsInProcess());
            }
        }
        ASSERT_EQ(baseline, reliability::settledThreadsInProcess());
        ASSERT_FALSE(stillMapped(TESSAN_MODULE_PATH));
    }
}

TEST(LoadUnload, TheSameModuleIsNotLoadedTwiceAtOnce) {
    // The image would answer to two records: the second XOPMain would take over the
    // first copy's record, cache and workers.
    const std::vector<Scenario> all = everyFunction();
    tessan::standin::Host host;
    reliability::setBlockGlobals(host);
    std::unique_ptr<tessan::standin::Plugin> first = load(host, TESSAN_MODULE_PATH);
    ASSERT_TRUE(first);
    const std::vector<Outcome> expected = expectedOutcomes(host, *first, all);
    std::string error;
    EXPECT_FALSE(tessan::standin::Plugin::load(host, TESSAN_MODULE_PATH, &error));
    EXPECT_NE(std::string::npos, error.find("already loaded")) << error;
    EXPECT_TRUE(agrees(host, *first, all, expected));
    first.reset();
    EXPECT_TRUE(load(host, TESSAN_MODULE_PATH));
}

TEST(LoadUnload, ASecondCopyComesAndGoesWhileTwoThreadsCallTheFirst) {
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string copy = scratch.path() + "/second.so";
    std::filesystem::copy_file(TESSAN_MODULE_PATH, copy);
    std::filesystem::copy_file(std::filesystem::path(TESSAN_MODULE_PATH).replace_extension(".xopres"),
                               scratch.path() + "/second.xopres");
    const std::vector<Scenario> all = everyFunction();
    const int baseline = reliability::threadsBeforeThePlugin();

    tessan::standin::Host host;
    reliability::setBlockGlobals(host);
    std::unique_ptr<tessan::standin::Plugin> first = load(host, TESSAN_MODULE_PATH);
    ASSERT_TRUE(first);
    const std::vector<Outcome> expected = expectedOutcomes(host, *first, all);

    std::atomic<bool> stop{false};
    std::atomic<int> disagreements{0}, rounds{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 2; ++t)
        callers.emplace_back([&] {
            while (!stop) {
                if (!agrees(host, *first, all, expected)) ++disagreements;
                ++rounds;
            }
        });
    for (int cycle = 0; cycle < 10; ++cycle) {
        std::unique_ptr<tessan::standin::Plugin> second = load(host, copy);
        if (!second) break;
        EXPECT_TRUE(agrees(host, *second, all, expected)) << cycle;
    }
    while (rounds < 4) std::this_thread::yield();
    stop = true;
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(0, disagreements);
    EXPECT_FALSE(stillMapped(copy));

    first.reset();
    EXPECT_EQ(baseline, reliability::settledThreadsInProcess());
}

}  // namespace
