// Calls with waves and globals of their own: borrowed memory, release after the call,
// and globals that no other call sees.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/unit/support/in_process_plugin.h"
#include "tests/unit/support/sample_models.h"
#include "standin/call.h"
#include "standin/host_state.h"

namespace {

using tessan::standin::Arg;
using tessan::standin::Call;
using tessan::standin::CallResult;

// Offers two ways to the same function: through waves that the host owns, and through a `Call`
// that borrows the caller's vectors and carries its own globals. The tests compare the results of
// the two.
class StandinCall : public InProcessPlugin {
protected:
    // TessanAll through host-owned waves, the reference for borrowed ones.
    std::vector<double> throughHostWaves(const std::vector<double>& coefs,
                                         const std::vector<double>& q) {
        // The output wave needs one entry for each Q value, and the arguments go in the order
        // coefficients, output, Q.
        TessanWaveHandle y = host.makeWave(TESSAN_WAVE_FLOAT64, int64_t(q.size()));
        EXPECT_EQ(callAll("TessanAll", wave(coefs), y, wave(q)).code, 0);
        return host.waveValues(y);
    }

    // TessanAll of a film with a one-layer block repeated `repeats` times, through a
    // Call whose globals describe the block.
    std::vector<double> withBlock(int repeats) {
        // A new `Call` for each evaluation keeps the three globals local to it, which lets several
        // threads use this helper at once.
        Call call(*plugin);
        call.setGlobal("Vmullayers", 1);
        call.setGlobal("Vappendlayer", 1);
        call.setGlobal("Vmulrep", repeats);
        std::vector<double> out(q.size());
        // The output wave borrows the memory of `out`, so the results are already in the vector
        // when the call returns and nothing is copied back.
        CallResult outcome = call.run(
            "TessanAll", {Arg::wave(call.borrowInput(blockFilm.data(), int64_t(blockFilm.size()))),
                          Arg::wave(call.borrowWave(TESSAN_WAVE_FLOAT64, int64_t(out.size()),
                                                    out.data())),
                          Arg::wave(call.borrowInput(q.data(), int64_t(q.size())))});
        EXPECT_EQ(outcome.code, 0);
        return out;
    }

    const std::vector<double> film = samples::realFilm(3);
    const std::vector<double> q = samples::qRange(150);
    // Two layers, then one block layer (60 Å, SLD 5, 0 % solvent, roughness 4 Å).
    std::vector<double> blockFilm = [] {
        // The film describes two layers, and the four values appended after it belong to the
        // block. They fit only when the globals announce a block, which the test of the globals
        // relies on.
        std::vector<double> c = samples::realFilm(2);
        c.insert(c.end(), {60.0, 5.0, 0.0, 4.0});
        return c;
    }();
};

TEST_F(StandinCall, BorrowedWavesAreTheCallersMemoryAndLeaveInputsAlone) {
    // The output starts at -1 in every entry, so that entries left unwritten would show in the
    // comparison with the reference.
    std::vector<double> coefs = film, qValues = q, out(q.size(), -1.0);
    // Counted before any wave is borrowed, as the base for the check after the inner scope.
    size_t wavesBefore = host.state().waves.size();
    {
        Call call(*plugin);
        TessanWaveHandle y = call.borrowWave(TESSAN_WAVE_FLOAT64, int64_t(out.size()), out.data());
        // The same address on both sides proves that the plug-in works in the caller's vector and
        // not in a copy.
        EXPECT_EQ(host.callbacks()->wave_data(&host, y), out.data());
        CallResult outcome = call.run(
            "TessanAll", {Arg::wave(call.borrowInput(coefs.data(), int64_t(coefs.size()))),
                          Arg::wave(y), Arg::wave(call.borrowInput(qValues.data(), int64_t(q.size())))});
        EXPECT_EQ(outcome.code, 0);
        // Read inside the scope, while the `Call` that lent out this handle still exists.
        EXPECT_EQ(host.modifiedCount(y), 1);
    }
    // The closing brace above has destroyed the `Call`. This check must come before the reference
    // run, which makes waves in the host itself.
    EXPECT_EQ(host.state().waves.size(), wavesBefore);  // nothing stays with the host
    EXPECT_EQ(coefs, film);
    EXPECT_EQ(qValues, q);
    std::vector<double> reference = throughHostWaves(film, q);
    // Compares bytes, which is stricter than `==` on doubles: 0.0 and -0.0 would count as
    // different.
    EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size() * sizeof(double)), 0);
}

TEST_F(StandinCall, ComplexAndEmptyBorrowedWaves) {
    std::vector<double> coefs = samples::magneticFilm(2);
    // A complex wave counts points, not doubles, so the borrowed length is `q.size()` while the
    // memory behind it holds twice as many values.
    std::vector<double> spins(2 * q.size());  // (up, down) pairs
    Call call(*plugin);
    CallResult outcome = call.run(
        "Tessan_bmagAll",
        {Arg::wave(call.borrowInput(coefs.data(), int64_t(coefs.size()))),
         Arg::wave(call.borrowWave(TESSAN_WAVE_COMPLEX128, int64_t(q.size()), spins.data())),
         Arg::wave(call.borrowInput(q.data(), int64_t(q.size())))});
    ASSERT_EQ(outcome.code, 0);
    TessanWaveHandle y = host.makeWave(TESSAN_WAVE_COMPLEX128, int64_t(q.size()));
    ASSERT_EQ(callAll("Tessan_bmagAll", wave(coefs), y, wave(q)).code, 0);
    EXPECT_EQ(host.waveValues(y), spins);

    // A null pointer is accepted for length 0, yet the plug-in must still be given a usable
    // address.
    TessanWaveHandle empty = call.borrowWave(TESSAN_WAVE_FLOAT64, 0, nullptr);
    EXPECT_NE(host.callbacks()->wave_data(&host, empty), nullptr);
    // The empty wave serves as both output and Q: a calculation of no points must succeed, not
    // fail.
    EXPECT_EQ(call.run("TessanAll", {Arg::wave(call.borrowInput(film.data(), int64_t(film.size()))),
                                     Arg::wave(empty), Arg::wave(empty)})
                  .code,
              0);
    // Real memory for the refusals below, so that the first two fail for the type or the length
    // alone. The null pointer is refused only because the length there is 1.
    double one = 0.0;
    EXPECT_THROW(call.borrowWave(3, 1, &one), std::invalid_argument);
    EXPECT_THROW(call.borrowWave(TESSAN_WAVE_FLOAT64, -1, &one), std::invalid_argument);
    EXPECT_THROW(call.borrowWave(TESSAN_WAVE_FLOAT64, 1, nullptr), std::invalid_argument);
    EXPECT_THROW(call.makeWave(TESSAN_WAVE_FLOAT64, -1), std::invalid_argument);
}

TEST_F(StandinCall, GlobalsOfACallComeFirstAndStayWithIt) {
    // Without globals the block's coefficient count does not fit.
    Call bare(*plugin);
    std::vector<double> out(q.size());
    EXPECT_EQ(bare.run("TessanAll",
                       {Arg::wave(bare.borrowInput(blockFilm.data(), int64_t(blockFilm.size()))),
                        Arg::wave(bare.borrowWave(TESSAN_WAVE_FLOAT64, int64_t(q.size()), out.data())),
                        Arg::wave(bare.borrowInput(q.data(), int64_t(q.size())))})
                  .code,
              10004);

    // The host's globals are the fallback; the Call's override them and vanish with it.
    host.setGlobal("Vmullayers", 1);
    // With 5 repeats set in the host, the call below accepts the same coefficients that were just
    // refused with 10004.
    host.setGlobal("Vappendlayer", 1);
    host.setGlobal("Vmulrep", 5);
    TessanWaveHandle y = host.makeWave(TESSAN_WAVE_FLOAT64, int64_t(q.size()));
    ASSERT_EQ(callAll("TessanAll", wave(blockFilm), y, wave(q)).code, 0);
    std::vector<double> fiveThroughHost = host.waveValues(y);
    EXPECT_EQ(withBlock(5), fiveThroughHost);
    // The host still says 5 here, so a different result shows that the 2 set on the `Call` was the
    // value used.
    EXPECT_NE(withBlock(2), fiveThroughHost);
    EXPECT_EQ(host.waveValues(y), fiveThroughHost);
    double re = 0, im = 0;
    // Asks through the callback that a plug-in uses, after the calls with 5 and 2, to see that the
    // host kept its own value.
    ASSERT_EQ(host.callbacks()->fetch_num_var(&host, "Vmulrep", &re, &im), 0);
    EXPECT_EQ(re, 5);
}

TEST_F(StandinCall, ConcurrentCallsNeverSeeEachOthersGlobals) {
    const int kThreads = 8;
    std::vector<std::vector<double>> expected;
    // The references are computed one after another before any thread starts, with 1 to 8 repeats,
    // so that each thread has a result of its own to match.
    for (int t = 0; t < kThreads; ++t) expected.push_back(withBlock(t + 1));
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread adds only to its own element, so the counters need no lock. A global
            // seen by the wrong call would change the curve and be counted, over 8 * 40 = 320
            // calls in all.
            for (int i = 0; i < 40; ++i) mismatches[t] += withBlock(t + 1) != expected[t];
        });
    }
    // All threads must have ended before the counters are read, and before the vectors they hold
    // by reference go out of scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
