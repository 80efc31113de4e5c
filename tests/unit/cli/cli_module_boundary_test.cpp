// What crosses between tessan-host and its modules: a sample's call as bytes, read back
// bit for bit or refused when cut short, and the streams whose bytes go to the
// receiver's own sink.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "cli/modules/sample_call_codec.h"
#include "cli/modules/text_sink.h"

namespace {

using tessan::cli::SampleCall;

// Fills the fields with values that are easily damaged on the way. dQ and thetaOffset stay unset,
// so the round trip also shows that an absent option comes back absent and not as zero.
SampleCall everyField() {
    SampleCall call;
    call.function = "Tessan_imagAll";
    // 1.0000000000000002 is the next double after 1, and -0.0 and NaN are values that == cannot
    // check: -0.0 equals 0.0, and NaN equals nothing.
    call.coefficients = {2, 1.0000000000000002, -0.0, std::numeric_limits<double>::quiet_NaN(), 1e-300};
    call.globals = {{"Vmullayers", 3}, {"Vappendlayer", 1}};
    call.hostSide.qOffset = 4e-4;
    call.hostSide.dQPercent = 5;
    call.hostSide.sampleLength = 20;
    call.hostSide.resolution = tessan::fit::Resolution::Sigma;
    call.xray = true;
    call.warnings = {"s.yaml:3: doubtful", ""};
    // The length is given because the text holds a zero byte: 16 characters before it, the zero,
    // then "tail", 21 in all. Without it the string would end after the line break.
    call.text = std::string("stack: air | Si\n\0tail", 21);
    return call;
}

// Copies the bytes with memcpy, the defined way to see a double's bits, so that -0.0 and NaN can
// be compared exactly.
uint64_t bitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

TEST(ModuleBoundary, SampleCallReadsBackBitForBit) {
    const SampleCall sent = everyField();
    SampleCall got;
    ASSERT_TRUE(tessan::cli::decodeSampleCall(tessan::cli::encodeSampleCall(sent), &got));
    EXPECT_EQ(got.function, sent.function);
    ASSERT_EQ(got.coefficients.size(), sent.coefficients.size());
    for (size_t i = 0; i < sent.coefficients.size(); ++i)
        EXPECT_EQ(bitsOf(got.coefficients[i]), bitsOf(sent.coefficients[i])) << i;
    EXPECT_EQ(got.globals, sent.globals);
    EXPECT_EQ(got.hostSide.qOffset, sent.hostSide.qOffset);
    EXPECT_FALSE(got.hostSide.dQ.has_value());
    EXPECT_EQ(got.hostSide.dQPercent, sent.hostSide.dQPercent);
    EXPECT_EQ(got.hostSide.sampleLength, sent.hostSide.sampleLength);
    EXPECT_FALSE(got.hostSide.thetaOffset.has_value());
    EXPECT_EQ(got.hostSide.resolution, sent.hostSide.resolution);
    EXPECT_TRUE(got.xray);
    EXPECT_EQ(got.warnings, sent.warnings);
    EXPECT_EQ(got.text, sent.text);
    // A call with nothing optional set.
    ASSERT_TRUE(tessan::cli::decodeSampleCall(tessan::cli::encodeSampleCall(SampleCall{}), &got));
    // got still holds the first call, so this also shows that decoding replaces old fields instead
    // of leaving them in place.
    EXPECT_FALSE(got.hostSide.resolution.has_value());
    EXPECT_TRUE(got.coefficients.empty());
}

TEST(ModuleBoundary, SampleCallCutShortOrTooLongIsRefused) {
    const std::string bytes = tessan::cli::encodeSampleCall(everyField());
    SampleCall got = everyField();
    // A marker that differs from the encoded name, so a decoder that stored part of a refused call
    // would be noticed.
    got.function = "untouched";
    // Tries every shorter length, from no bytes to all but the last.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(tessan::cli::decodeSampleCall(bytes.substr(0, size), &got)) << size;
    EXPECT_FALSE(tessan::cli::decodeSampleCall(bytes + '\0', &got));
    EXPECT_EQ(got.function, "untouched");
    // A count beyond what the bytes can hold is refused before anything is sized by it.
    std::string huge = bytes;
    const uint64_t tooMany = uint64_t(1) << 60;
    // The bytes begin with the name's 8-byte length and its 14 characters, so the next count sits
    // at offset 22. Changing the order of the encoded fields moves it.
    std::memcpy(&huge[sizeof(uint64_t) + everyField().function.size()], &tooMany, sizeof tooMany);
    EXPECT_FALSE(tessan::cli::decodeSampleCall(huge, &got));
}

TEST(ModuleBoundary, SinkStreamHandsOverEveryByteInOrder) {
    std::ostringstream received;
    std::string expected;
    {
        // Not unit-buffered: text may wait in the stream until a flush or its end. Many small
        // pieces and one of 10000 characters must still arrive in order.
        tessan::cli::SinkStream out(tessan::cli::sinkInto(received), false);
        for (int i = 0; i < 1000; ++i) {
            out << i << ' ';
            expected += std::to_string(i) + ' ';
        }
        const std::string large(10000, 'x');
        out << large;
        expected += large;
        out << std::flush;  // a flush reaches the receiver at once
        EXPECT_EQ(received.str(), expected);
        out << "end";
        expected += "end";
    }  // and the rest when the stream ends
    EXPECT_EQ(received.str(), expected);

    std::string messages;
    tessan::cli::SinkStream err(tessan::cli::sinkInto(&messages), true);
    err << "tessan-host: " << 42;
    EXPECT_EQ(messages, "tessan-host: 42");  // unit-buffered: no flush needed
    EXPECT_FALSE(err.receiverOutOfMemory());
}

TEST(ModuleBoundary, AReceiverOutOfMemoryIsReported) {
    // A receiver that refuses every piece by returning false. It needs no context, hence the null
    // pointer.
    const tessan::cli::TextSink full{[](void*, const char*, size_t) noexcept { return false; },
                                     [](void*) noexcept {}, nullptr};
    // Unit-buffered, so the refusal is known right after the output, without a flush.
    tessan::cli::SinkStream out(full, true);
    out << "lost";
    EXPECT_TRUE(out.receiverOutOfMemory());
    EXPECT_FALSE(tessan::cli::sendAll(full, "lost"));
    // Nothing to send is a success even with a receiver that refuses everything.
    EXPECT_TRUE(tessan::cli::sendAll(full, ""));
}

}  // namespace
