// TessanAll and Tessan_imagAll through the host: argument checks, lengths, the
// multilayer block, threads and agreement with the batch kernels called directly.
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <thread>

#include "kernels/batch/batch.h"
#include "drivers/threads/thread_start.h"
#include "kernels/memory/fault_injection.h"
#include "tests/unit/drivers/code_cases.h"
#include "tests/unit/support/sample_models.h"
#include "tests/unit/support/in_process_plugin.h"

namespace {

using Coefs = std::vector<double>;

// One row for each function under test: its name for the host, a builder of matching coefficients,
// the kernel that gives the expected values, and the entries a coefficient wave has beyond four
// for each layer.
struct Model {
    const char* function;
    Coefs (*film)(int, double);
    int (*kernel)(const double*, double*, const double*, int64_t, int32_t, int32_t, int32_t);
    // A wave for N layers has 4N + header entries: for two layers 14 with a header of 6, and 16
    // with 8.
    int header;
};

// The parameter as test lists and failures show it: its function, not its bytes.
void PrintTo(const Model& c, std::ostream* out) { *out << c.function; }

const Model kModels[] = {
    {"TessanAll", samples::realFilm, TessanCalcAll, 6},
    {"Tessan_imagAll", samples::absorbingFilm, TessanCalc_ImagAll, 8},
};

// Computes the expected values by calling the kernel without the host. The defaults are for a film
// without a repeated block.
std::vector<double> direct(const Model& m, const Coefs& coefs, const std::vector<double>& q,
                           int32_t mullayers = -1, int32_t appendlayer = 0, int32_t mulrep = 0) {
    std::vector<double> out(q.size());
    EXPECT_EQ(0, m.kernel(coefs.data(), out.data(), q.data(), int64_t(q.size()), mullayers,
                          appendlayer, mulrep));
    return out;
}

// Stricter than ==: 0 and -0 differ, while a NaN matches a NaN with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The ASSERTs leave this helper only; the test that called it goes on.
void expectSameBits(const std::vector<double>& expected, const std::vector<double>& got) {
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(sameBits(expected[i], got[i])) << i;
}

class AllAtOnce : public InProcessPlugin, public ::testing::WithParamInterface<Model> {};

TEST_P(AllAtOnce, RefusesBadArgumentsWithTheirCodes) {
    const Model& m = GetParam();
    const Coefs film = m.film(2, 2e-7);
    Coefs tooLong = film;
    // One entry beyond the exact length, 15 or 17, which no whole number of layers explains.
    tooLong.push_back(1.0);
    Coefs negativeCount(2, -1.0);  // fits 4N + header for N = -1 (real layout)
    // Gives 2 or 4 entries, which is 4 * -1 + header in either layout. The length agrees with the
    // count, so the refusal must come from the sign.
    negativeCount.resize(m.header - 4, -1.0);
    Coefs nanCount = film;
    nanCount[0] = NAN;

    // The cases build their waves inside lambdas, so nothing is made or called until a case is
    // run.
    auto q = [&](int n) { return wave(samples::qRange(n)); };
    auto y = [&](int n) { return wave(std::vector<double>(n, 0.0)); };
    // The codes sort by cause: 10002 for a missing wave, 10006 for a wrong number type, 10005 for
    // a Q length that does not suit the output, 10004 for coefficients whose count and length
    // disagree.
    expectCodes({
        {"no coefficients", [&] { return callAll(m.function, nullptr, y(3), q(3)); }, 10002, true},
        {"no output", [&] { return callAll(m.function, wave(film), nullptr, q(3)); }, 10002, true},
        {"no Q", [&] { return callAll(m.function, wave(film), y(3), nullptr); }, 10002, true},
        {"float coefficients",
         [&] { return callAll(m.function, host.makeWave(TESSAN_WAVE_FLOAT32, 14), y(3), q(3)); },
         10006, true},
        {"complex output",
         [&] { return callAll(m.function, wave(film), host.makeWave(TESSAN_WAVE_COMPLEX128, 3), q(3)); },
         10006, true},
        {"integer Q",
         [&] { return callAll(m.function, wave(film), y(3), host.makeWave(TESSAN_WAVE_INT32, 3)); },
         10006, true},
        {"Q neither as long nor twice as long", [&] { return callAll(m.function, wave(film), y(3), q(5)); },
         10005, true},
        {"one entry too many", [&] { return callAll(m.function, wave(tooLong), y(3), q(3)); }, 10004, false},
        {"empty coefficients", [&] { return callAll(m.function, wave({}), y(3), q(3)); }, 10004, false},
        {"negative layer count", [&] { return callAll(m.function, wave(negativeCount), y(3), q(3)); },
         10004, false},
        {"NaN layer count", [&] { return callAll(m.function, wave(nanCount), y(3), q(3)); }, 10004, false},
    });
}

TEST_P(AllAtOnce, BlockGlobalsMustAccountForTheExtraEntries) {
    const Model& m = GetParam();
    Coefs withBlock = m.film(3, 2e-7);
    // The wave was built for three layers, so it is four entries longer than two layers need, and
    // those four are the block.
    withBlock[0] = 2;  // two layers, then one block group of four
    const std::vector<double> q = samples::qRange(50);

    struct Case {
        double mullayers;  // NaN: absent
        int code;
    };
    // The extra entries must equal four times Vmullayers, which here holds for 1 alone. Zero, a
    // negative number, a larger one and an absent global are refused.
    const Case cases[] = {{NAN, 10004}, {2, 10004}, {0, 10004}, {-1, 10004}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mullayers);
        if (std::isnan(c.mullayers)) {
            host.removeGlobal("Vmullayers");
        } else {
            host.setGlobal("Vmullayers", c.mullayers);
        }
        host.setGlobal("Vmulrep", 3);
        host.setGlobal("Vappendlayer", 1);
        TessanWaveHandle y = wave(std::vector<double>(q.size(), 0.0));
        const tessan::standin::CallResult r = callAll(m.function, wave(withBlock), y, wave(q));
        EXPECT_EQ(c.code, r.code);
        // A refused call is expected to show 42 as its result and to leave the output unmarked; a
        // good one gives 0 and marks it once.
        EXPECT_EQ(c.code == 0 ? 0.0 : 42.0, r.result);
        if (c.code == 0) {
            // Mind the order: the kernel takes the block layers, the layer it follows, then the
            // repeats, so Vmulrep = 3 comes last.
            EXPECT_EQ(direct(m, withBlock, q, 1, 1, 3), host.waveValues(y));
        }
        EXPECT_EQ(c.code == 0 ? 1 : 0, host.modifiedCount(y));
    }
}

TEST_P(AllAtOnce, NegativeBlockCountCannotMakeAShortWaveFit) {
    const Model& m = GetParam();
    Coefs film = m.film(2, 2e-7);
    // Three layers need 4 * 3 + 6 = 18 entries and the wave has 14. Adding 4 * -1 for the block
    // would make the sum agree, so the negative count has to be refused in its own right.
    film[0] = 3;  // claims three layers but holds two: fits only with Vmullayers = -1
    host.setGlobal("Vmullayers", -1);
    host.setGlobal("Vmulrep", 1);
    const tessan::standin::CallResult r =
        callAll(m.function, wave(film), wave({0, 0}), wave(samples::qRange(2)));
    EXPECT_EQ(10004, r.code);
    EXPECT_EQ(42.0, r.result);
}

TEST_P(AllAtOnce, ExactLengthIgnoresTheBlockGlobals) {
    const Model& m = GetParam();
    const Coefs film = m.film(3, 2e-7);
    // The wave has exactly 4 * 3 + header entries and so no room for a block. The result must
    // equal the kernel's with its defaults, whatever these globals say.
    host.setGlobal("Vmullayers", 1);
    host.setGlobal("Vmulrep", 5);
    const std::vector<double> q = samples::qRange(40);
    TessanWaveHandle y = wave(std::vector<double>(q.size(), 0.0));
    ASSERT_EQ(0, callAll(m.function, wave(film), y, wave(q)).code);
    EXPECT_EQ(direct(m, film, q), host.waveValues(y));
}

TEST_P(AllAtOnce, ResultsDoNotDependOnTheProcessorCount) {
    const Model& m = GetParam();
    for (int layers : {1, 10, 100}) {
        const Coefs film = m.film(layers, 2e-7);
        for (int64_t points : {0, 1, 5, 121, 122, 700, 3401}) {
            const std::vector<double> q = samples::qRange(points);
            // Computed once by a direct kernel call and compared with the plug-in's output for
            // each processor count, so the way the points are divided must not change a single
            // bit.
            const std::vector<double> expected = direct(m, film, q);
            for (int32_t cpus : {1, 2, 3, 64}) {
                SCOPED_TRACE(testing::Message() << layers << " layers, " << points << " points, "
                                                << cpus << " processors");
                NUM_CPUS = cpus;
                // Filled with -1 so that a point no thread has computed stands out.
                TessanWaveHandle y = wave(std::vector<double>(q.size(), -1.0));
                const tessan::standin::CallResult r = callAll(m.function, wave(film), y, wave(q));
                ASSERT_EQ(0, r.code);
                EXPECT_EQ(0.0, r.result);
                EXPECT_EQ(1, host.modifiedCount(y));
                expectSameBits(expected, host.waveValues(y));
            }
        }
    }
}

TEST_P(AllAtOnce, FewerPointsThanThreadsAreAllComputed) {
    const Model& m = GetParam();
    const Coefs film = m.film(1000, 2e-7);  // threshold about 7.4 points
    // Ten points are above the threshold, so the work is divided, yet there are fewer points than
    // the 16 processors. Dividing must neither skip a point nor run past the end.
    const std::vector<double> q = samples::qRange(10);
    NUM_CPUS = 16;
    TessanWaveHandle y = wave(std::vector<double>(q.size(), -1.0));
    ASSERT_EQ(0, callAll(m.function, wave(film), y, wave(q)).code);
    expectSameBits(direct(m, film, q), host.waveValues(y));
}

TEST_P(AllAtOnce, ShorterQWaveFillsOnlyItsPoints) {
    const Model& m = GetParam();
    const Coefs film = m.film(2, 2e-7);
    const std::vector<double> q = samples::qRange(6);
    // Ten output points for six Q values; the four spare ones must keep their 7.
    TessanWaveHandle y = wave(std::vector<double>(10, 7.0));
    ASSERT_EQ(0, callAll(m.function, wave(film), y, wave(q)).code);
    std::vector<double> expected = direct(m, film, q);
    expected.resize(10, 7.0);
    EXPECT_EQ(expected, host.waveValues(y));
}

TEST_P(AllAtOnce, EmptyWavesSucceedAndAreMarkedModified) {
    const Model& m = GetParam();
    TessanWaveHandle y = wave({});
    const tessan::standin::CallResult r = callAll(m.function, wave(m.film(2, 2e-7)), y, wave({}));
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(0.0, r.result);
    // The mark is expected even though there was no point to compute.
    EXPECT_EQ(1, host.modifiedCount(y));
}

TEST_P(AllAtOnce, FractionalLayerCountTruncatesForLengthsButNotForTheThreadRule) {
    const Model& m = GetParam();
    Coefs film = m.film(2, 2e-7);
    film[0] = 2.7;  // threshold 312 points as stored, 388 for two layers
    // 350 lies between the two thresholds. Threads start only if the rule uses 2.7 as stored,
    // since with the count cut to 2 the limit would be 388.
    const std::vector<double> q = samples::qRange(350);
    NUM_CPUS = 4;
    tessan::fault_injection::failThreadStarts(0, 0);
    TessanWaveHandle y = wave(std::vector<double>(q.size(), 0.0));
    ASSERT_EQ(0, callAll(m.function, wave(film), y, wave(q)).code);
    EXPECT_GT(tessan::fault_injection::threadStartCount(), 0);
    Coefs two = film;
    two[0] = 2;
    // For length and result the count is cut to 2, so the values must equal those of a film that
    // says 2 outright.
    EXPECT_EQ(direct(m, two, q), host.waveValues(y));
}

TEST_P(AllAtOnce, WorkersThatCannotStartLeaveTheirSlicesToTheCaller) {
    const Model& m = GetParam();
    const Coefs film = m.film(10, 2e-7);
    const std::vector<double> q = samples::qRange(1000);
    const std::vector<double> expected = direct(m, film, q);
    NUM_CPUS = 4;
    // Tries each of the first four starts as the first to fail, with one failure or a long run of
    // them. The results must be the same in all cases, since slices without a worker fall to the
    // caller.
    for (int64_t first = 1; first <= 4; ++first) {
        for (int64_t count : {int64_t(1), int64_t(100)}) {
            SCOPED_TRACE(testing::Message() << "starts " << first << " +" << count << " fail");
            attach();  // a fresh plug-in starts its threads anew
            // Set again after attach(), so that this plug-in works with four whatever attach()
            // leaves here.
            NUM_CPUS = 4;
            tessan::fault_injection::failThreadStarts(first, count);
            TessanWaveHandle y = wave(std::vector<double>(q.size(), 0.0));
            ASSERT_EQ(0, callAll(m.function, wave(film), y, wave(q)).code);
            EXPECT_EQ(expected, host.waveValues(y));
        }
    }
    // Switches the failures off so that they do not carry over into later tests.
    tessan::fault_injection::failThreadStarts(0, 0);
}

TEST_P(AllAtOnce, ConcurrentCallersShareTheWorkersAndAgree) {
    const Model& m = GetParam();
    const Coefs film = m.film(8, 2e-7);
    const std::vector<double> q = samples::qRange(2000);
    const std::vector<double> expected = direct(m, film, q);
    NUM_CPUS = 4;
    // The callers share the input waves, while each has an output wave of its own.
    TessanWaveHandle coef = wave(film), x = wave(q);
    std::vector<TessanWaveHandle> outputs;
    for (int t = 0; t < 8; ++t) outputs.push_back(wave(std::vector<double>(q.size())));
    std::vector<std::thread> callers;
    // One slot per thread, so no lock is needed. The checks wait until all callers have been
    // joined.
    std::vector<int> codes(outputs.size(), 0);
    for (size_t t = 0; t < outputs.size(); ++t)
        callers.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const int code = callAll(m.function, coef, outputs[t], x).code;
                // Only a failure is stored, so a later good round cannot hide it.
                if (code != 0) codes[t] = code;
            }
        });
    for (auto& c : callers) c.join();
    for (size_t t = 0; t < outputs.size(); ++t) {
        EXPECT_EQ(0, codes[t]);
        expectSameBits(expected, host.waveValues(outputs[t]));
    }
}

// Names each variant after its function, so a failure shows which model it concerns. Such names
// may hold only letters, digits and underscores, which both functions satisfy.
INSTANTIATE_TEST_SUITE_P(BothModels, AllAtOnce, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.function); });

class OldHost : public InProcessPlugin {
protected:
    void SetUp() override {
        // Must come before the base SetUp, so that the set-up already runs against a host of this
        // version.
        host.setVersion(610);
        InProcessPlugin::SetUp();
    }
};

TEST_F(OldHost, RefusesCallsOffTheMainThread) {
    const Coefs film = samples::realFilm(2, 2e-7);
    TessanWaveHandle coef = wave(film), y = wave({0, 0}), x = wave({0.01, 0.02});
    for (const char* function : {"TessanAll", "Tessan_imagAll"}) {
        tessan::standin::CallResult r;
        // The join follows at once, so the calls never overlap and r is complete before it is
        // read. What is tested is the calling thread, not concurrency.
        std::thread([&] { r = callAll(function, coef, y, x); }).join();
        EXPECT_EQ(978, r.code) << function;
        EXPECT_EQ(42.0, r.result) << function;
    }
    // The same waves are accepted from the main thread, which shows that the refusals above were
    // not due to the arguments.
    EXPECT_EQ(0, callAll("TessanAll", coef, y, x).code);
}

}  // namespace
