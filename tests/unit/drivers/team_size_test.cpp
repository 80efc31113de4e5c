// Teams sized by the estimated work: the rule for the size, the cost table behind the
// estimate, the drivers starting only the workers their calls keep busy, and idle
// workers going to sleep.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "drivers/threads/kernel_costs.h"
#include "drivers/threads/thread_rule.h"
#include "drivers/threads/thread_start.h"
#include "tests/unit/support/in_process_plugin.h"
#include "kernels/batch/kernel_path.h"
#include "tests/unit/support/sample_models.h"

namespace {

using tessan::BatchKernel;
using tessan::KernelPath;
namespace fault = tessan::fault_injection;

TEST(TeamSize, OneThreadPerFullShareUpToTheAllowedCount) {
    const double share = tessan::kMinimumNanosecondsPerThread;
    struct Case {
        int64_t allowed;
        double nanoseconds;
        int64_t team;
    };
    const Case cases[] = {
        {1, 1e9, 1},           {8, 0, 1},      {8, 2 * share - 1, 1}, {8, 2 * share, 2},
        {8, 3.5 * share, 3},   {8, 8 * share, 8}, {8, 1e12, 8},       {16, 16 * share - 1, 15},
        {8, NAN, 1},           {8, -share, 1}, {0, 1e9, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.team, tessan::teamSize(c.allowed, c.nanoseconds))
            << c.allowed << " allowed, " << c.nanoseconds << " ns";
    }
}

TEST(KernelCosts, VectorPathsAreCheaperAndAnUnknownPathCostsLikeTheVectorOne) {
    for (BatchKernel kernel : {BatchKernel::Real, BatchKernel::Absorbing}) {
        const double vector = tessan::nanosecondsPerInterfaceQ(kernel, KernelPath::Avx2);
        EXPECT_GT(vector, 0);
        EXPECT_LT(vector, tessan::nanosecondsPerInterfaceQ(kernel, KernelPath::Scalar));
        EXPECT_EQ(vector, tessan::nanosecondsPerInterfaceQ(kernel, static_cast<KernelPath>(200)));
    }
    EXPECT_GT(tessan::nanosecondsPerInterfaceQ(BatchKernel::Parratt, tessan::activeKernelPath()), 0);
}

TEST(KernelCosts, EstimateCountsInterfacesAndInsertedRepeats) {
    const double perInterfaceQ = tessan::nanosecondsPerInterfaceQ(BatchKernel::Real, tessan::activeKernelPath());
    const auto estimate = [](int64_t layers, tessan::MultilayerBlock block) {
        return tessan::estimatedNanoseconds(BatchKernel::Real, layers, block, 1000);
    };
    EXPECT_DOUBLE_EQ(1000 * perInterfaceQ, estimate(0, tessan::kNoBlock));
    EXPECT_DOUBLE_EQ(11000 * perInterfaceQ, estimate(10, tessan::kNoBlock));
    EXPECT_DOUBLE_EQ(17000 * perInterfaceQ, estimate(10, tessan::MultilayerBlock{2, 4, 3}));
    // A block placed below the stack is not inserted.
    EXPECT_DOUBLE_EQ(11000 * perInterfaceQ, estimate(10, tessan::MultilayerBlock{2, 11, 3}));
    // Beyond the sequential copies the kernels power the repeat unit: the cost grows
    // with log R, not R.
    EXPECT_DOUBLE_EQ((11 + 2 * 64) * 1000 * perInterfaceQ, estimate(10, tessan::MultilayerBlock{2, 4, 64}));
    EXPECT_LT(estimate(10, tessan::MultilayerBlock{2, 4, 2147483647}), 200000 * perInterfaceQ);
}

// The drivers as they run in the plug-in, with teams sized by the work.
class WorkSizedTeams : public InProcessPlugin {
protected:
    static constexpr int32_t kProcessors = 8;
    void SetUp() override {
        InProcessPlugin::SetUp();
        fault::spreadRegardlessOfWork(false);
    }
    void TearDown() override {
        fault::failThreadStarts(0, 0);
        InProcessPlugin::TearDown();
    }
    // Worker threads the call starts on a plug-in that has none yet.
    int64_t startsOfAFreshCall(const char* function, const std::vector<double>& coefs, int64_t points) {
        attach();
        NUM_CPUS = kProcessors;
        fault::failThreadStarts(0, 0);
        const bool complex = std::string(function) == "Tessan_bmagAll";
        TessanWaveHandle y = host.makeWave(complex ? TESSAN_WAVE_COMPLEX128 : TESSAN_WAVE_FLOAT64, points);
        EXPECT_EQ(0, callAll(function, wave(coefs), y, wave(samples::qRange(points))).code) << function;
        return fault::threadStartCount();
    }
};

TEST_F(WorkSizedTeams, TinyCallsStayOnTheCallingThreadAndLargeOnesUseEveryProcessor) {
    struct Case {
        const char* function;
        std::vector<double> (*film)(int);
        BatchKernel kernel;
        int jobs;  // spin states
    };
    const Case cases[] = {
        {"TessanAll", [](int n) { return samples::realFilm(n); }, BatchKernel::Real, 1},
        {"Tessan_imagAll", [](int n) { return samples::absorbingFilm(n); }, BatchKernel::Absorbing, 1},
        {"Tessan_bmagAll", samples::magneticFilm, BatchKernel::Real, 2},
        {"parrattReflectance", [](int n) { return samples::realFilm(n); }, BatchKernel::Parratt, 1},
    };
    for (const Case& c : cases) {
        // A tiny call at 10 layers: one and a half threads' worth. The thread rule splits
        // it from 122 points on; a kernel slow enough to fill two threads by then (the
        // Parratt kernel, or any on the scalar path) has no tiny call to test.
        const double perQ = 11 * c.jobs * tessan::nanosecondsPerInterfaceQ(c.kernel, tessan::activeKernelPath());
        const int64_t tinyPoints = static_cast<int64_t>(1.5 * tessan::kMinimumNanosecondsPerThread / perQ);
        if (tinyPoints >= 122) {
            EXPECT_EQ(0, startsOfAFreshCall(c.function, c.film(10), tinyPoints)) << c.function;
        }
        EXPECT_EQ(kProcessors - 1, startsOfAFreshCall(c.function, c.film(50), 4000)) << c.function;
    }
}

TEST_F(WorkSizedTeams, TheTeamGrowsWithTheWork) {
    const std::vector<double> film = samples::realFilm(10);
    for (int64_t points : {1000, 2000, 4000, 8000}) {
        const double work = tessan::estimatedNanoseconds(BatchKernel::Real, 10, tessan::kNoBlock, points);
        EXPECT_EQ(tessan::teamSize(kProcessors, work) - 1, startsOfAFreshCall("TessanAll", film, points))
            << points << " points";
    }
}

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

TEST_F(WorkSizedTeams, IdleWorkersUseNoProcessorAndWakeForALongCall) {
    const std::vector<double> film = samples::realFilm(100);
    // Two milliseconds of estimated work: long enough to wake sleeping workers for.
    const double perQ = 101 * tessan::nanosecondsPerInterfaceQ(BatchKernel::Real, tessan::activeKernelPath());
    const int64_t points = static_cast<int64_t>(std::ceil(2e6 / perQ));
    const std::vector<double> q = samples::qRange(points);
    NUM_CPUS = 1;
    TessanWaveHandle alone = wave(std::vector<double>(q.size()));
    ASSERT_EQ(0, callAll("TessanAll", wave(film), alone, wave(q)).code);
    ASSERT_EQ(kProcessors - 1, startsOfAFreshCall("TessanAll", film, points));

    // The workers watch for half a millisecond after their last chunk, then sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double before = processorSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LT(processorSeconds() - before, 0.005);

    // The result does not depend on who computed it.
    TessanWaveHandle y = wave(std::vector<double>(q.size()));
    ASSERT_EQ(0, callAll("TessanAll", wave(film), y, wave(q)).code);
    EXPECT_EQ(host.waveValues(alone), host.waveValues(y));
    EXPECT_EQ(kProcessors - 1, fault::threadStartCount());
}

}  // namespace
