/*
 * Carries bytes over the boundary between module and program. The receiver makes a sink from a
 * stream or string; the sender writes to it directly with sendAll or through a SinkStream, which
 * collects bytes in a block and passes them on when it fills, on a flush and at its end.
 */
#include "cli/modules/text_sink.h"

namespace tessan::cli {

namespace {

bool appendToStream(void* target, const char* bytes, size_t size) noexcept {
    try {
        static_cast<std::ostream*>(target)->write(bytes, static_cast<std::streamsize>(size));
        // A stream that failed, as on a full disk, still gives true: false is kept for an
        // exception, which the sender takes as memory having run out.
        return true;
    } catch (...) {
        return false;
    }
}

void flushStream(void* target) noexcept {
    try {
        static_cast<std::ostream*>(target)->flush();
    } catch (...) {
        // The stream keeps its failure state; nothing more to do here.
    }
}

bool appendToString(void* target, const char* bytes, size_t size) noexcept {
    try {
        static_cast<std::string*>(target)->append(bytes, size);
        return true;
    } catch (...) {
        return false;
    }
}

void flushNothing(void*) noexcept {}

}  // namespace

TextSink sinkInto(std::ostream& stream) { return {appendToStream, flushStream, &stream}; }

TextSink sinkInto(std::string* text) { return {appendToString, flushNothing, text}; }

SinkStream::Buffer::Buffer(TextSink to) : sink(to) { setp(block, block + sizeof block); }

bool SinkStream::Buffer::pass(const char* data, size_t count) {
    // Once set, the flag stays set, so a later append that works cannot hide the bytes that were
    // lost.
    if (count > 0 && !sink.append(sink.target, data, count)) outOfMemory = true;
    return !outOfMemory;
}

SinkStream::Buffer::int_type SinkStream::Buffer::overflow(int_type c) {
    if (!pass(pbase(), static_cast<size_t>(pptr() - pbase()))) return traits_type::eof();
    setp(block, block + sizeof block);
    // Called with eof there is no character to store; not_eof gives a value that does not read as
    // failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize SinkStream::Buffer::xsputn(const char* data, std::streamsize count) {
    if (count <= epptr() - pptr()) {
        traits_type::copy(pptr(), data, static_cast<size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    // A large piece goes on whole, after what is waiting.
    if (!pass(pbase(), static_cast<size_t>(pptr() - pbase()))) return 0;
    setp(block, block + sizeof block);
    return pass(data, static_cast<size_t>(count)) ? count : 0;
}

int SinkStream::Buffer::sync() {
    const bool passed = pass(pbase(), static_cast<size_t>(pptr() - pbase()));
    // The block is emptied even when passing failed, so the same bytes are not sent twice.
    setp(block, block + sizeof block);
    sink.flush(sink.target);
    return passed ? 0 : -1;
}

SinkStream::SinkStream(TextSink sink, bool unitBuffered) : std::ostream(nullptr), buffer_(sink) {
    // The buffer is a member and does not exist yet when the base is built, so it is attached
    // here, which also clears the bad state a null buffer leaves.
    rdbuf(&buffer_);
    if (unitBuffered) setf(std::ios_base::unitbuf);
}

SinkStream::~SinkStream() { buffer_.pubsync(); }

bool sendAll(TextSink sink, const std::string& bytes) {
    return bytes.empty() || sink.append(sink.target, bytes.data(), bytes.size());
}

}  // namespace tessan::cli
