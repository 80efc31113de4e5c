// The point functions and the message entry, through the built module.
#include <cmath>
#include <functional>
#include <thread>

#include "host_fixture.h"

namespace {

using Coefs = std::vector<double>;

// Two rough layers on a backing, real-SLD layout (6 + 4N entries).
const Coefs kRealFilm = {2, 1.0, 0.0, 2.07, 1e-7, 4.0, 60, 3.47, 10, 3.0, 120, 1.0, 0, 5.0};
// The same in the absorbing layout (8 + 4N entries).
const Coefs kAbsorbingFilm = {2, 1.0, 0.0, 0.0, 2.07, 0.0, 1e-7, 4.0, 60, 3.47, 1e-8, 3.0, 120, 1.0, 0, 5.0};

// Adds a table-driven check of result codes, and a shortcut for calls that must succeed.
class PointFunctions : public HostFixture {
protected:
    struct Case {
        const char* what;
        // Held as a function, so the call happens inside check(), where a failure is reported
        // under the case's name.
        std::function<tessan::standin::CallResult()> call;
        int code;
        bool resultNaN;  // otherwise untouched (42) on failure
    };
    // Success needs a finite result. On failure the result is either NaN or still the 42 that
    // callPoint() put there before the call, depending on the error.
    void check(const Case& c) {
        SCOPED_TRACE(c.what);
        const tessan::standin::CallResult r = c.call();
        EXPECT_EQ(c.code, r.code);
        if (c.code == 0) {
            EXPECT_TRUE(std::isfinite(r.result));
        } else if (c.resultNaN) {
            EXPECT_TRUE(std::isnan(r.result));
        } else {
            EXPECT_EQ(42.0, r.result);
        }
    }
    double value(const char* function, const Coefs& c, double q) {
        const tessan::standin::CallResult r = callPoint(function, wave(c), q);
        EXPECT_EQ(0, r.code);
        return r.result;
    }
};

TEST_F(PointFunctions, TessanChecksItsCoefficientWave) {
    // The length must be 6 + 4N, with whole groups of four allowed on top. Seven entries with a
    // count of 0 leave one over, and a count of 1 needs ten entries where six are given.
    Coefs seven(7, 0.0), sixWithOneLayer = {1, 1, 0, 2, 0, 3};
    Coefs extraGroup = kRealFilm;
    extraGroup.insert(extraGroup.end(), {10, 5, 0, 1});
    Coefs nanCount = kRealFilm, hugeCount = kRealFilm, negative = {-1, 1, 0, 2, 0, 3};
    nanCount[0] = NAN;
    hugeCount[0] = 1e18;
    const Case cases[] = {
        {"exact length", [&] { return callPoint("Tessan", wave(kRealFilm), 0.05); }, 0, false},
        {"one spare group", [&] { return callPoint("Tessan", wave(extraGroup), 0.05); }, 0, false},
        {"no wave", [&] { return callPoint("Tessan", nullptr, 0.05); }, 10002, true},
        {"complex wave",
         [&] { return callPoint("Tessan", host.makeWave(TESSAN_WAVE_COMPLEX128, 14), 0.05); }, 10006, true},
        {"single precision",
         [&] { return callPoint("Tessan", host.makeWave(TESSAN_WAVE_FLOAT32, 14), 0.05); }, 10006, true},
        {"empty", [&] { return callPoint("Tessan", wave({}), 0.05); }, 10004, false},
        {"seven entries", [&] { return callPoint("Tessan", wave(seven), 0.05); }, 10004, false},
        {"six entries, one layer", [&] { return callPoint("Tessan", wave(sixWithOneLayer), 0.05); }, 10004, false},
        {"negative count", [&] { return callPoint("Tessan", wave(negative), 0.05); }, 10004, false},
        {"NaN count", [&] { return callPoint("Tessan", wave(nanCount), 0.05); }, 10004, false},
        {"count 1e18", [&] { return callPoint("Tessan", wave(hugeCount), 0.05); }, 10004, false},
        {"absorbing layout is 8 + 4N",
         [&] { return callPoint("Tessan_imag", wave({1, 1, 0, 2, 0, 3, 10, 1, 0, 2}), 0.05); }, 10004, false},
        {"absorbing exact length", [&] { return callPoint("Tessan_imag", wave(kAbsorbingFilm), 0.05); }, 0, false},
        {"absorbing without wave", [&] { return callPoint("Tessan_imag", nullptr, 0.05); }, 10002, true},
    };
    for (const Case& c : cases) check(c);
    // The spare group passes the length check but must not change the result.
    EXPECT_EQ(value("Tessan", kRealFilm, 0.05), value("Tessan", extraGroup, 0.05));
}

TEST_F(PointFunctions, ARequestedBlockNeedsItsEntries) {
    // Asks for a repeated block of one layer. The real layout would then need 14 + 4 = 18 entries,
    // and the wave has only 14.
    host.setGlobal("Vmullayers", 1);
    host.setGlobal("Vmulrep", 3);
    EXPECT_EQ(10004, callPoint("Tessan", wave(kRealFilm), 0.05).code);
    EXPECT_EQ(10004, callPoint("Tessan_imag", wave(kAbsorbingFilm), 0.05).code);
    host.removeGlobal("Vmulrep");  // no copies: the block is off
    EXPECT_EQ(0, callPoint("Tessan", wave(kRealFilm), 0.05).code);
    host.setGlobal("Vmulrep", 3);
    for (double unreadable : {double(NAN), 1e10, -1e10}) {  // read as the most negative count
        host.setGlobal("Vmullayers", unreadable);
        EXPECT_EQ(0, callPoint("Tessan", wave(kRealFilm), 0.05).code) << unreadable;
    }
}

TEST_F(PointFunctions, BlockGlobalsAreTruncated) {
    // Two more layers for the block, giving 22 entries. They do not count among the layers in
    // entry 0, so they matter only while the globals switch the block on.
    Coefs withBlock = kRealFilm;
    withBlock.insert(withBlock.end(), {30, 6.0, 0, 2, 40, 1.0, 0, 3});
    const double withoutBlock = value("Tessan", kRealFilm, 0.07);
    host.setGlobal("Vmulrep", 4);
    host.setGlobal("Vmullayers", 2);
    host.setGlobal("Vappendlayer", 0);
    const double reference = value("Tessan", withBlock, 0.07);
    // Truncation goes towards zero: 2.9 becomes 2 and -0.5 becomes 0. Rounding down would turn the
    // latter into -1.
    host.setGlobal("Vmullayers", 2.9);
    host.setGlobal("Vappendlayer", -0.5);
    EXPECT_EQ(reference, value("Tessan", withBlock, 0.07));
    // A missing position counts as 0.
    host.removeGlobal("Vappendlayer");
    EXPECT_EQ(reference, value("Tessan", withBlock, 0.07));
    host.setGlobal("Vappendlayer", 3);  // beyond the stack: ignored
    EXPECT_EQ(withoutBlock, value("Tessan", withBlock, 0.07));
    // Shows that the block changes the reflectivity at all, without which the equalities above
    // would prove nothing.
    EXPECT_NE(withoutBlock, reference);
}

TEST_F(PointFunctions, BareInterfaceIsTheRoughFresnelReflectivity) {
    // The background is negative on purpose: the expected value uses its magnitude, just as it
    // uses the magnitude of Q for the point at -0.1.
    const double sigma = 4.0, sldBacking = 2.07, background = -1e-7, scale = 0.9;
    const Coefs bare = {0, scale, 0.0, sldBacking, background, sigma};
    for (double q : {0.005, 0.02, 0.1, -0.1}) {
        // The factor is 4π times 1e-6, the scale of the density entries. For 2.07 this gives about
        // 2.6e-5, which puts the critical edge near Q = 0.0102, so the point at 0.005 lies in
        // total reflection.
        const double v = 12.566370614359172e-6 * sldBacking;
        // The root is taken of a complex number because its argument is negative below the
        // critical edge, where a real root would give NaN.
        const std::complex<double> k0(std::abs(q) / 2), k1 = std::sqrt(std::complex<double>(q * q / 4 - v));
        // Fresnel's amplitude for one interface, damped by the Névot-Croce roughness factor.
        const std::complex<double> r = (k0 - k1) / (k0 + k1) * std::exp(-2.0 * k0 * k1 * sigma * sigma);
        EXPECT_NEAR(std::abs(background) + scale * std::norm(r), value("Tessan", bare, q), 1e-15) << q;
    }
}

TEST_F(PointFunctions, OffTheMainThreadOnAnOldHost) {
    // The fixture has already loaded the module under the default version, so it must be loaded
    // again for the new one to count.
    host.setVersion(610);
    load();
    for (const char* function : {"Tessan", "Tessan_imag"}) {
        tessan::standin::CallResult r;
        const Coefs& film = std::string(function) == "Tessan" ? kRealFilm : kAbsorbingFilm;
        TessanWaveHandle coef = wave(film);
        // Joined at once, so the result is complete before it is read. The wave was made on the
        // main thread, and only the call itself runs elsewhere.
        std::thread([&] { r = callPoint(function, coef, 0.05); }).join();
        EXPECT_EQ(978, r.code) << function;
        EXPECT_EQ(42.0, r.result) << function;
        // The same call succeeds from the main thread, so the thread alone caused the refusal.
        EXPECT_EQ(0, callPoint(function, coef, 0.05).code) << function;
    }
    // From this version on, the call from another thread is accepted.
    host.setVersion(620);
    load();
    tessan::standin::CallResult r;
    TessanWaveHandle coef = wave(kRealFilm);
    std::thread([&] { r = callPoint("Tessan", coef, 0.05); }).join();
    EXPECT_EQ(0, r.code);
}

// Eight threads read one coefficient wave at the same time. Each writes only its own slot, and the
// slots are compared after all threads have been joined.
TEST_F(PointFunctions, ManyHostThreadsAtOnceAgree) {
    const double expected = value("Tessan", kRealFilm, 0.031);
    TessanWaveHandle coef = wave(kRealFilm);
    std::vector<std::thread> threads;
    std::vector<double> got(8);
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) got[t] = callPoint("Tessan", coef, 0.031).result;
        });
    for (auto& t : threads) t.join();
    for (double g : got) EXPECT_EQ(expected, g);
}

TEST_F(HostFixture, MessageEntryAnswersEntryPointsAndNothingElse) {
    std::vector<intptr_t> entries;
    for (intptr_t index = 0; index < 6; ++index) {
        entries.push_back(plugin->sendMessage(TESSAN_XOP_MSG_FUNCADDRS, {index}));
        EXPECT_NE(0, entries.back()) << index;
        EXPECT_EQ(entries.back(), reinterpret_cast<intptr_t>(plugin->entryPoint(int(index))));
    }
    // Sorting brings equal addresses together, so that adjacent_find can show that all six differ.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries.end(), std::adjacent_find(entries.begin(), entries.end()));
    // One past the last index and one before the first both get a zero answer.
    EXPECT_EQ(0, plugin->sendMessage(TESSAN_XOP_MSG_FUNCADDRS, {6}));
    EXPECT_EQ(0, plugin->sendMessage(TESSAN_XOP_MSG_FUNCADDRS, {-1}));
    // A different message gets zero even with a valid index.
    EXPECT_EQ(0, plugin->sendMessage(7, {2}));
    // The refused requests must not have changed the status left by loading.
    EXPECT_EQ(0, plugin->mainReturn());
    EXPECT_EQ(0, plugin->mainAnswer());
}

}  // namespace
