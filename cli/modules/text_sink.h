// Bytes handed from a module to the program across their boundary.
//
// The program links its C++ runtime in, and a module shares the system's with the
// libraries it loads, so the two sides may each run a runtime of their own. No object of
// one side is therefore changed by the code of the other: a module only reads what the
// program passes by const pointer, and everything it gives back (a command's output and
// messages, a rendered picture, a sample's call) it hands over as bytes through a
// TextSink, whose functions are the receiver's own and let no exception out.
#ifndef TESSAN_CLI_MODULES_TEXT_SINK_H
#define TESSAN_CLI_MODULES_TEXT_SINK_H

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace tessan::cli {

struct TextSink {
    // Appends `size` bytes; false when the receiver ran out of memory.
    bool (*append)(void* target, const char* bytes, size_t size) noexcept;
    // Passes on what was appended so far (an output stream's flush).
    void (*flush)(void* target) noexcept;
    void* target;
};

// [receiver] Into a stream: its own failures stay with it (as a full disk does on
// standard output).
TextSink sinkInto(std::ostream& stream);
// [receiver] Appended to *text.
TextSink sinkInto(std::string* text);

// [sender] A stream whose bytes go to a sink: in blocks of 4 KiB, or at every output
// operation when `unitBuffered` (messages, as std::cerr gives them). Flushed when it ends.
class SinkStream : public std::ostream {
public:
    SinkStream(TextSink sink, bool unitBuffered);
    ~SinkStream() override;
    SinkStream(const SinkStream&) = delete;
    SinkStream& operator=(const SinkStream&) = delete;
    // Whether the receiver ran out of memory for some of the bytes.
    bool receiverOutOfMemory() const { return buffer_.outOfMemory; }

private:
    struct Buffer : std::streambuf {
        explicit Buffer(TextSink sink);
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* data, std::streamsize count) override;
        int sync() override;
        bool pass(const char* data, size_t count);

        TextSink sink;
        bool outOfMemory = false;
        char block[4096];
    };
    Buffer buffer_;
};

// [sender] The whole of `bytes` into `sink`; false when the receiver ran out of memory.
bool sendAll(TextSink sink, const std::string& bytes);

}  // namespace tessan::cli

#endif
