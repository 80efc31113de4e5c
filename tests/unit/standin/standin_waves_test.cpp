#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "standin/standin_host.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

class StandinWaves : public ::testing::Test {
protected:
    // Stores one value through the host operation and reads it back through the other.
    double roundTrip(int type, double value) {
        // One element is enough. `back` starts at -1.0, so a read that stored nothing would not
        // pass for a zero.
        TessanWaveHandle wave = host.makeWave(type, 1);
        EXPECT_EQ(ops.md_store_dp_data(&host, wave, &value), 0);
        double back = -1.0;
        EXPECT_EQ(ops.md_get_dp_data(&host, wave, &back), 0);
        return back;
    }

    tessan::standin::Host host;
    // Must stay declared after host, because members are initialised in declaration order and this
    // one is taken from it.
    const XOPHostCallbacks& ops = *host.callbacks();
};

TEST_F(StandinWaves, Int32StoresRoundToNearestAndSaturate) {
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would give 2
    // and -2. NaN becomes 0, and values beyond the range stop at its nearest end, so 3e9 gives
    // INT32_MAX.
    const struct {
        double stored;
        double expected;
    } cases[] = {
        {2.4, 2},
        {2.5, 3},
        {-2.5, -3},
        {-0.4, 0},
        {kNaN, 0},
        {2147483647.4, INT32_MAX},
        {3e9, INT32_MAX},
        {INFINITY, INT32_MAX},
        {-2147483648.4, INT32_MIN},
        {-INFINITY, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundTrip(TESSAN_WAVE_INT32, c.stored), c.expected) << c.stored;
    }
}

TEST_F(StandinWaves, Float32StoresRoundToNearestAndOverflowToInfinity) {
    // At the exact midpoint, round-to-even picks 2^128, which a float cannot hold, so the result
    // is infinity. The next double below it still rounds down to FLT_MAX.
    const double overflow = 0x1.ffffffp127;  // halfway from FLT_MAX to 2^128
    EXPECT_EQ(roundTrip(TESSAN_WAVE_FLOAT32, 0.1), static_cast<double>(0.1f));
    EXPECT_EQ(roundTrip(TESSAN_WAVE_FLOAT32, FLT_MAX), FLT_MAX);
    EXPECT_EQ(roundTrip(TESSAN_WAVE_FLOAT32, std::nextafter(overflow, 0.0)), FLT_MAX);
    EXPECT_EQ(roundTrip(TESSAN_WAVE_FLOAT32, overflow), INFINITY);
    EXPECT_EQ(roundTrip(TESSAN_WAVE_FLOAT32, -1e300), -INFINITY);
    EXPECT_TRUE(std::isnan(roundTrip(TESSAN_WAVE_FLOAT32, kNaN)));
}

// Two elements occupy four doubles, real part before imaginary, yet wave_points reports 2. Setting
// plain values on a complex wave is refused, as is reading a real wave as complex.
TEST_F(StandinWaves, ComplexWavesCountElementsOnceAndExchangePairs) {
    TessanWaveHandle wave = host.makeComplexWave({{1, 2}, {3, -4}});
    EXPECT_EQ(ops.wave_type(&host, wave), TESSAN_WAVE_COMPLEX128);
    EXPECT_EQ(ops.wave_points(&host, wave), 2);
    const double* data = static_cast<const double*>(ops.wave_data(&host, wave));
    EXPECT_EQ(std::vector<double>(data, data + 4), (std::vector<double>{1, 2, 3, -4}));

    const double stored[] = {5, 6, 7, 8};
    ASSERT_EQ(ops.md_store_dp_data(&host, wave, stored), 0);
    EXPECT_EQ(host.complexWaveValues(wave)[1], std::complex<double>(7, 8));
    EXPECT_THROW(host.setWaveValues(wave, {1, 2}), std::invalid_argument);
    EXPECT_THROW(host.complexWaveValues(host.makeWave({1.0})), std::invalid_argument);
}

// The injected code comes back unchanged as the operation's return value, and neither the caller's
// buffer nor the wave is altered. The setting stays until 0 switches it off.
TEST_F(StandinWaves, InjectedConversionFailuresLeaveDataAlone) {
    TessanWaveHandle wave = host.makeWave({1.0, 2.0});
    double buffer[2] = {-1, -1};
    const double replacement[2] = {9, 9};

    host.failGetConversions(77);
    EXPECT_EQ(ops.md_get_dp_data(&host, wave, buffer), 77);
    EXPECT_EQ(buffer[0], -1);
    host.failStoreConversions(88);
    EXPECT_EQ(ops.md_store_dp_data(&host, wave, replacement), 88);
    EXPECT_EQ(host.waveValues(wave), (std::vector<double>{1, 2}));

    host.failGetConversions(0);
    host.failStoreConversions(0);
    EXPECT_EQ(ops.md_store_dp_data(&host, wave, replacement), 0);
    EXPECT_EQ(ops.md_get_dp_data(&host, wave, buffer), 0);
    EXPECT_EQ(buffer[1], 9);
}

// A wave without points still has a non-null data pointer. Unknown type codes and negative lengths
// are refused.
TEST_F(StandinWaves, NewWavesAreZeroAndCountModifications) {
    TessanWaveHandle empty = host.makeWave(TESSAN_WAVE_FLOAT64, 0);
    EXPECT_NE(ops.wave_data(&host, empty), nullptr);
    TessanWaveHandle wave = host.makeWave(TESSAN_WAVE_INT32, 3);
    EXPECT_EQ(host.waveValues(wave), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(host.modifiedCount(wave), 0);
    ops.wave_modified(&host, wave);
    ops.wave_modified(&host, wave);
    EXPECT_EQ(host.modifiedCount(wave), 2);
    EXPECT_THROW(host.makeWave(3, 1), std::invalid_argument);
    EXPECT_THROW(host.makeWave(TESSAN_WAVE_FLOAT64, -1), std::invalid_argument);
}

TEST_F(StandinWaves, GlobalsAndTheMainThread) {
    // Starting both at -1 shows that a successful fetch writes the imaginary part as 0 for a real
    // variable. A missing name returns -1.
    double re = -1, im = -1;
    EXPECT_EQ(ops.fetch_num_var(&host, "Vmulrep", &re, &im), -1);
    host.setGlobal("Vmulrep", 2.5);
    ASSERT_EQ(ops.fetch_num_var(&host, "Vmulrep", &re, &im), 0);
    EXPECT_EQ(re, 2.5);
    EXPECT_EQ(im, 0);
    host.removeGlobal("Vmulrep");
    EXPECT_FALSE(host.hasGlobal("Vmulrep"));

    EXPECT_EQ(ops.running_in_main_thread(&host), 1);
    int elsewhere = -1;
    std::thread([&] { elsewhere = ops.running_in_main_thread(&host); }).join();
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
