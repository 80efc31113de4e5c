// Many host threads calling every function at once, for a bounded time: every result
// equals the one computed alone, bit for bit. The globals stay fixed while the callers
// run; V_gausspoints changes between rounds, so each round starts with concurrent
// requests for a rule the cache does not hold yet.
//
// TESSAN_STRESS_SECONDS (default 3) and TESSAN_STRESS_THREADS (default 16) set the
// load. CI also runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "tests/unit/reliability/reliability_scenarios.h"
#include "tests/unit/support/in_process_plugin.h"

namespace {

using reliability::Outcome;
using reliability::Scenario;
using reliability::sameBits;
using reliability::Waves;

double fromEnvironment(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atof(text) > 0 ? std::atof(text) : fallback;
}

// The scenarios that agree with one fixed set of globals: the block globals are always
// set, so the point functions take the film with its block group (the all-at-once
// functions read the globals only when the wave is longer than its plain layout).
std::vector<Scenario> stressScenarios() {
    std::vector<Scenario> chosen;
    for (const Scenario& s : reliability::allScenarios()) {
        if (s.outputs == 0 && !s.block) continue;
        chosen.push_back(s);
    }
    // Smeared calls first: callers start together, so a round opens with several
    // requests for the new order at once.
    std::stable_partition(chosen.begin(), chosen.end(),
                          [](const Scenario& s) { return s.x.size() == 2 * size_t(s.outputs); });
    return chosen;
}

struct CallerTally {
    int64_t calls = 0;
    int64_t failures = 0;
    std::string firstFailure;
};

class Stress : public InProcessPlugin {
protected:
    // Each caller alternates between the shared input waves and its own copies; its
    // outputs are its own.
    void caller(int id, const std::vector<Scenario>& scenarios, const std::vector<Waves>& shared,
                const std::vector<Outcome>& expected, std::atomic<int>* waiting,
                std::chrono::steady_clock::time_point end, CallerTally* tally) {
        std::vector<Waves> own, sharedInputs;
        for (size_t i = 0; i < scenarios.size(); ++i) {
            own.push_back(reliability::makeWaves(host, scenarios[i]));
            sharedInputs.push_back(Waves{shared[i].coef, own.back().y, shared[i].x});
        }

        waiting->fetch_sub(1);
        while (waiting->load() > 0) std::this_thread::yield();
        for (int64_t n = id; std::chrono::steady_clock::now() < end; ++n) {
            const size_t i = static_cast<size_t>(n) % scenarios.size();
            const bool useShared = (static_cast<size_t>(n) / scenarios.size()) % 2 == 0;
            const Outcome o = reliability::call(host, *plugin, scenarios[i],
                                                useShared ? sharedInputs[i] : own[i]);
            ++tally->calls;
            const Outcome& e = expected[i];
            const bool same = o.code == 0 && sameBits(e.result, o.result) &&
                              sameBits(e.output, o.output) && sameBits(scenarios[i].coefs, o.coefs) &&
                              o.modified == e.modified;
            if (same) continue;
            if (tally->failures++ == 0) {
                std::ostringstream what;
                what << scenarios[i].name << (useShared ? " on shared" : " on private")
                     << " waves: code " << o.code;
                tally->firstFailure = what.str();
            }
        }
    }
};

TEST_F(Stress, ConcurrentCallsOfEveryFunctionAgreeWithSingleCalls) {
    const double seconds = fromEnvironment("TESSAN_STRESS_SECONDS", 3.0);
    const int callers = static_cast<int>(fromEnvironment("TESSAN_STRESS_THREADS", 16));
    const std::vector<Scenario> scenarios = stressScenarios();
    const double rounds[] = {NAN, 5, 31, 1};  // V_gausspoints; NaN: absent

    std::vector<Waves> shared;
    for (const Scenario& s : scenarios) shared.push_back(reliability::makeWaves(host, s));
    reliability::setBlockGlobals(host);  // fixed from here on

    int64_t totalCalls = 0;
    for (double gaussPoints : rounds) {
        SCOPED_TRACE(testing::Message() << "V_gausspoints " << gaussPoints);
        if (std::isnan(gaussPoints)) {
            host.removeGlobal("V_gausspoints");
        } else {
            host.setGlobal("V_gausspoints", gaussPoints);
        }
        // Alone, on one thread, on a plug-in whose cache does not hold this order.
        attach();
        NUM_CPUS = 1;
        std::vector<Outcome> expected;
        for (const Scenario& s : scenarios) {
            expected.push_back(reliability::run(host, *plugin, s));
            ASSERT_EQ(0, expected.back().code) << s.name;
        }
        attach();
        NUM_CPUS = 4;

        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(seconds / std::size(rounds)));
        std::vector<CallerTally> tallies(static_cast<size_t>(callers));
        std::atomic<int> waiting{callers};
        std::vector<std::thread> threads;
        for (int id = 0; id < callers; ++id)
            threads.emplace_back(
                [&, id] { caller(id, scenarios, shared, expected, &waiting, end, &tallies[id]); });
        for (std::thread& t : threads) t.join();

        for (const CallerTally& t : tallies) {
            EXPECT_EQ(0, t.failures) << t.firstFailure;
            EXPECT_GT(t.calls, 0);
            totalCalls += t.calls;
        }
    }
    RecordProperty("calls", static_cast<int>(totalCalls));
    std::printf("stress: %lld calls by %d host threads in %.1f s\n",
                static_cast<long long>(totalCalls), callers, seconds);
}

}  // namespace
