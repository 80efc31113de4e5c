// Tessan_bmagAll (two spin states) and parrattReflectance through the host.
#include <cmath>
#include <complex>
#include <functional>

#include "kernels/batch/batch.h"
#include "drivers/threads/thread_start.h"
#include "kernels/memory/fault_injection.h"
#include "kernels/scalar/parratt.h"
#include "tests/unit/drivers/code_cases.h"
#include "tests/unit/support/sample_models.h"
#include "tests/unit/support/in_process_plugin.h"

namespace {

using Coefs = std::vector<double>;

// The real-SLD film one spin state sees: sld +- msld, no solvent; block groups alike.
Coefs spinState(const Coefs& magnetic, double sign) {
    // The cast drops any fraction, so the real film carries a whole layer count.
    const int64_t layers = int64_t(magnetic[0]);
    // Eight magnetic header values become six: the magnetic SLDs at 3 and 5 are folded into the
    // fronting and backing SLDs before them. With 0.5, 0.25 and 2.0, 1.5, sign +1 gives 0.75 and
    // 3.5, and sign -1 gives 0.25 and 0.5.
    Coefs c = {double(layers), magnetic[1], magnetic[2] + sign * magnetic[3],
               magnetic[4] + sign * magnetic[5], magnetic[6], magnetic[7]};
    // The loop runs to the end of the vector, not to the layer count, so groups beyond the count,
    // which describe a block, are translated too. With 12 values only i = 8 passes; an incomplete
    // last group would be dropped.
    for (size_t i = 8; i + 3 < magnetic.size(); i += 4) {
        c.insert(c.end(), {magnetic[i], magnetic[i + 1] + sign * magnetic[i + 2], 0.0, magnetic[i + 3]});
    }
    return c;
}

// Calls the batch kernel directly, without the host, to give the values the driver must reproduce.
// The defaults -1, 0, 0 describe a call without a block. A failing code is reported, but the
// vector is still returned.
std::vector<double> realKernel(const Coefs& c, const std::vector<double>& q, int32_t m = -1,
                               int32_t a = 0, int32_t r = 0) {
    std::vector<double> out(q.size());
    EXPECT_EQ(0, TessanCalcAll(c.data(), out.data(), q.data(), int64_t(q.size()), m, a, r));
    return out;
}

class Polarised : public InProcessPlugin {
protected:
    TessanWaveHandle complexOutput(size_t n) { return host.makeWave(TESSAN_WAVE_COMPLEX128, int64_t(n)); }
    // The comparison is exact: real parts hold the up state, imaginary parts the down state. Only
    // the length of up is checked, so down must be as long. A failed ASSERT leaves this helper,
    // not the calling test.
    void expectStates(TessanWaveHandle y, const std::vector<double>& up, const std::vector<double>& down) {
        const auto got = host.complexWaveValues(y);
        ASSERT_EQ(up.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(up[i], got[i].real()) << i;
            ASSERT_EQ(down[i], got[i].imag()) << i;
        }
    }
};

TEST_F(Polarised, SpinStatesAreTheRealKernelOnSldPlusAndMinusMsld) {
    const Coefs film = samples::magneticFilm(6);
    const std::vector<double> q = samples::qRange(301);
    // Both references are computed once, before the processor count varies, so each pass is held
    // to the same bits however the points are divided.
    const auto up = realKernel(spinState(film, +1), q), down = realKernel(spinState(film, -1), q);
    for (int32_t cpus : {1, 2, 3, 8, 64}) {
        SCOPED_TRACE(cpus);
        NUM_CPUS = cpus;
        TessanWaveHandle y = complexOutput(q.size());
        const tessan::standin::CallResult r = callAll("Tessan_bmagAll", wave(film), y, wave(q));
        ASSERT_EQ(0, r.code);
        EXPECT_EQ(0.0, r.result);
        // The output wave is new in each pass, so a count of 1 means this call marked it once, not
        // once per thread or spin state.
        EXPECT_EQ(1, host.modifiedCount(y));
        expectStates(y, up, down);
    }
}

// Magnetic fronting and backing media: each state sees SLD +- magnetic SLD in them too.
// The films each state sees are written out as numbers (all exact in binary), so the
// signs are checked apart from the translation above.
TEST_F(Polarised, MagneticFrontingAndBackingShiftEachState) {
    // layers scale SLD msld (fronting)  SLD msld (backing)  background roughness, then
    // thickness SLD msld roughness
    const Coefs film = {1, 1.0, 0.5, 0.25, 2.0, 1.5, 1e-7, 3.0, 60.0, 8.0, 2.0, 4.0};
    // Up adds: 0.5 + 0.25 = 0.75, 2.0 + 1.5 = 3.5 and 8 + 2 = 10. Down subtracts: 0.25, 0.5 and 6.
    // The 0.0 fills the solvent place that the magnetic layout lacks.
    const Coefs up = {1, 1.0, 0.75, 3.5, 1e-7, 3.0, 60.0, 10.0, 0.0, 4.0};
    const Coefs down = {1, 1.0, 0.25, 0.5, 1e-7, 3.0, 60.0, 6.0, 0.0, 4.0};
    const std::vector<double> q = samples::qRange(120);
    TessanWaveHandle y = complexOutput(q.size());
    ASSERT_EQ(0, callAll("Tessan_bmagAll", wave(film), y, wave(q)).code);
    expectStates(y, realKernel(up, q), realKernel(down, q));
}

TEST_F(Polarised, WithoutMagnetismBothStatesEqualTessanAll) {
    Coefs film = samples::magneticFilm(4);
    film[2] = 0.5;  // a fronting SLD, so that the fronting medium matters
    film[3] = film[5] = 0;
    // Index 4k + 6 is the magnetic SLD of layer k, counted from 1: in a wave of 24 values it
    // visits 10, 14, 18 and 22. Starting at k = 0 would clear index 6, the background.
    for (size_t k = 1; 4 * k + 6 < film.size(); ++k) film[4 * k + 6] = 0;
    const std::vector<double> q = samples::qRange(200);
    TessanWaveHandle y = complexOutput(q.size());
    ASSERT_EQ(0, callAll("Tessan_bmagAll", wave(film), y, wave(q)).code);
    TessanWaveHandle real = wave(std::vector<double>(q.size()));
    // Sign 0 only changes the layout to that of the real model; both spin states must then equal
    // this one real result.
    ASSERT_EQ(0, callAll("TessanAll", wave(spinState(film, 0)), real, wave(q)).code);
    expectStates(y, host.waveValues(real), host.waveValues(real));
}

// Also for a block long enough to be powered (the states are NaN-free: NaN != NaN).
TEST_F(Polarised, BlockLayersMapLikeOrdinaryLayers) {
    Coefs film = samples::magneticFilm(4);
    // The wave keeps its four layer groups while the count falls to two, which leaves the last two
    // groups to be read as the block.
    film[0] = 2;  // two layers, then two block layers
    host.setGlobal("Vmullayers", 2);
    host.setGlobal("Vappendlayer", 1);
    const std::vector<double> q = samples::qRange(150);
    for (int32_t copies : {4, 2147483647}) {
        SCOPED_TRACE(copies);
        host.setGlobal("Vmulrep", copies);
        TessanWaveHandle y = complexOutput(q.size());
        ASSERT_EQ(0, callAll("Tessan_bmagAll", wave(film), y, wave(q)).code);
        // The arguments 2, 1 and copies repeat the three globals set above, so driver and kernel
        // must be given the same block.
        expectStates(y, realKernel(spinState(film, +1), q, 2, 1, copies),
                     realKernel(spinState(film, -1), q, 2, 1, copies));
    }
}

TEST_F(Polarised, FractionalLayerCountAndFewPointsPerThread) {
    Coefs film = samples::magneticFilm(2);
    // The wave only has groups for two layers. Rounding 2.9 up to 3 would ask for 8 + 3 * 4 = 20
    // values where two layers supply 16.
    film[0] = 2.9;
    const std::vector<double> q = samples::qRange(3);
    // More processors than points: three points cannot give sixteen threads one each.
    NUM_CPUS = 16;
    TessanWaveHandle y = complexOutput(q.size());
    ASSERT_EQ(0, callAll("Tessan_bmagAll", wave(film), y, wave(q)).code);
    Coefs two = film;
    two[0] = 2;
    expectStates(y, realKernel(spinState(two, +1), q), realKernel(spinState(two, -1), q));
}

TEST_F(Polarised, RefusesBadArgumentsWithTheirCodes) {
    const Coefs film = samples::magneticFilm(2);
    Coefs shortFilm = film;
    shortFilm[0] = 3;  // fits only with a negative block
    auto q = wave(samples::qRange(4));
    // The rows run in order within one test and share the host, so a global set by one row is
    // still set for the next.
    expectCodes({
        {"no coefficients", [&] { return callAll("Tessan_bmagAll", nullptr, complexOutput(4), q); }, 10002, true},
        {"real output", [&] { return callAll("Tessan_bmagAll", wave(film), wave({0, 0, 0, 0}), q); }, 10006, true},
        {"complex Q",
         [&] { return callAll("Tessan_bmagAll", wave(film), complexOutput(4), host.makeWave(TESSAN_WAVE_COMPLEX128, 4)); },
         10006, true},
        {"lengths differ", [&] { return callAll("Tessan_bmagAll", wave(film), complexOutput(3), q); }, 10005, true},
        {"empty coefficients", [&] { return callAll("Tessan_bmagAll", wave({}), complexOutput(4), q); }, 10004, false},
        {"negative layer count", [&] { return callAll("Tessan_bmagAll", wave({-1, 1, 0, 0}), complexOutput(4), q); },
         10004, false},
        {"short wave with a negative block",
         [&] {
             // Set inside the call, so it takes effect when the row runs and not while the table
             // is built. It is not put back, which is why this row stands last.
             host.setGlobal("Vmullayers", -1);
             return callAll("Tessan_bmagAll", wave(shortFilm), complexOutput(4), q);
         },
         10004, false},
    });
}

TEST_F(Polarised, ThreadsThatCannotStartAreComputedByTheCaller) {
    const Coefs film = samples::magneticFilm(5);
    const std::vector<double> q = samples::qRange(500);
    const auto up = realKernel(spinState(film, +1), q), down = realKernel(spinState(film, -1), q);
    for (int64_t first = 1; first <= 4; ++first) {
        // Attaching again gives each pass a plug-in without workers. Threads kept from the pass
        // before would need no start, and so no start could fail.
        attach();
        NUM_CPUS = 4;
        tessan::fault_injection::failThreadStarts(first, first == 4 ? 100 : 1);
        TessanWaveHandle y = complexOutput(q.size());
        ASSERT_EQ(0, callAll("Tessan_bmagAll", wave(film), y, wave(q)).code);
        expectStates(y, up, down);
    }
    // Clears the injected failures, which are set outside the host object.
    tessan::fault_injection::failThreadStarts(0, 0);
}

class ParrattDriver : public InProcessPlugin {};

std::vector<double> parrattKernel(const Coefs& c, const std::vector<double>& q) {
    std::vector<double> out(q.size());
    EXPECT_EQ(0, realReflectance(c.data(), out.data(), q.data(), int64_t(q.size())));
    return out;
}

TEST_F(ParrattDriver, EqualsTheKernelForAnyProcessorCount) {
    const Coefs film = samples::realFilm(12);
    // The bounds include negative Q, so the driver must agree with the kernel on both sides of
    // zero.
    const std::vector<double> q = samples::qRange(1001, -0.05, 0.25);
    const auto expected = parrattKernel(film, q);
    for (int32_t cpus : {1, 2, 3, 64}) {
        SCOPED_TRACE(cpus);
        NUM_CPUS = cpus;
        // The filling of 5.0 exposes points that no thread wrote, since they would differ from the
        // expected values.
        TessanWaveHandle y = wave(std::vector<double>(q.size(), 5.0));
        const tessan::standin::CallResult r = callAll("parrattReflectance", wave(film), y, wave(q));
        ASSERT_EQ(0, r.code);
        EXPECT_EQ(0.0, r.result);
        EXPECT_EQ(1, host.modifiedCount(y));
        EXPECT_EQ(expected, host.waveValues(y));
    }
}

TEST_F(ParrattDriver, AcceptsButIgnoresAMultilayerBlock) {
    const Coefs film = samples::realFilm(3);
    Coefs withBlock = film;
    // One more group of four values, which together with the globals below describes a block of
    // one layer. The expected curve comes from the film without it.
    withBlock.insert(withBlock.end(), {50, 4.0, 0, 3});
    host.setGlobal("Vmullayers", 1);
    host.setGlobal("Vmulrep", 10);
    const std::vector<double> q = samples::qRange(80);
    TessanWaveHandle y = wave(std::vector<double>(q.size()));
    ASSERT_EQ(0, callAll("parrattReflectance", wave(withBlock), y, wave(q)).code);
    EXPECT_EQ(parrattKernel(film, q), host.waveValues(y));
}

TEST_F(ParrattDriver, BareDenserBackingReflectsMinusOneAtZeroQ) {
    TessanWaveHandle y = wave({0.0});
    // No layers, fronting SLD 0, backing SLD 2.07. At Q = 0 the wave vector k0 in the fronting is
    // zero, so the Fresnel amplitude (k0 - k1) / (k0 + k1) becomes -k1 / k1 = -1, and the
    // roughness factor exp(-2 k0 k1 s^2) is 1. The sign survives because the amplitude is
    // returned, not its square.
    ASSERT_EQ(0, callAll("parrattReflectance", wave({0, 1, 0, 2.07, 0, 3}), y, wave({0.0})).code);
    EXPECT_EQ(-1.0, host.waveValues(y)[0]);
}

TEST_F(ParrattDriver, RefusesBadArgumentsAndPassesOnConversionFailures) {
    const Coefs film = samples::realFilm(2);
    // Lambdas, so that each row gets new waves and cannot see what an earlier call left in them.
    auto q = [&] { return wave(samples::qRange(4)); };
    auto y = [&] { return wave({9, 9, 9, 9}); };
    expectCodes({
        {"no Q", [&] { return callAll("parrattReflectance", wave(film), y(), nullptr); }, 10002, true},
        {"float output",
         [&] { return callAll("parrattReflectance", wave(film), host.makeWave(TESSAN_WAVE_FLOAT32, 4), q()); },
         10006, true},
        {"lengths differ", [&] { return callAll("parrattReflectance", wave(film), wave({0}), q()); }, 10005, true},
        {"empty coefficients", [&] { return callAll("parrattReflectance", wave({}), y(), q()); }, 10004, false},
        {"negative layer count", [&] { return callAll("parrattReflectance", wave({-1, 1}), y(), q()); }, 10004, false},
        {"wrong length", [&] { return callAll("parrattReflectance", wave({2, 1, 0, 2, 0, 3}), y(), q()); }, 10004, false},
        {"reading fails",
         [&] {
             // The failure is switched on for this one call and off again before returning. The
             // host's number 4321 must come back unchanged, with the result left at 42 because
             // this is not an argument error.
             host.failGetConversions(4321);
             auto r = callAll("parrattReflectance", wave(film), y(), q());
             host.failGetConversions(0);
             return r;
         },
         4321, false},
    });
}

TEST_F(ParrattDriver, StoringFailsWithoutMarkingTheWave) {
    TessanWaveHandle y = wave({9, 9, 9});
    // Reading still works here, so the call gets as far as storing its output before it fails with
    // the host's 77.
    host.failStoreConversions(77);
    const tessan::standin::CallResult r = callAll("parrattReflectance", wave(samples::realFilm(2)), y,
                                          wave(samples::qRange(3)));
    host.failStoreConversions(0);
    EXPECT_EQ(77, r.code);
    EXPECT_EQ(42.0, r.result);
    EXPECT_EQ(0, host.modifiedCount(y));
    // The old values must survive whole: a failed store may not leave a partly written curve.
    EXPECT_EQ((std::vector<double>{9, 9, 9}), host.waveValues(y));
}

}  // namespace
