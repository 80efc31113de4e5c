#include "cli/output/standard_output.h"

#include <unistd.h>

#include <cerrno>

namespace tessan::cli {

namespace {
constexpr size_t kBufferBytes = 1 << 16;
}  // namespace

// The buffer is left uninitialised: its pages are touched only as text fills them, so a
// run that prints a line (--version) does not fault in 64 KiB at its start.
DescriptorBuffer::DescriptorBuffer(int descriptor)
    : descriptor_(descriptor), buffer_(new char[kBufferBytes]) {
    setp(buffer_.get(), buffer_.get() + kBufferBytes);
}

bool DescriptorBuffer::writeOut(const char* data, size_t count) {
    while (count > 0 && failure_ == 0) {
        ssize_t wrote = write(descriptor_, data, count);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            failure_ = wrote < 0 ? errno : EIO;
            break;
        }
        data += wrote;
        count -= static_cast<size_t>(wrote);
    }
    return failure_ == 0;
}

int DescriptorBuffer::sync() {
    bool written = writeOut(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer_.get(), buffer_.get() + kBufferBytes);
    return written ? 0 : -1;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize count) {
    // Large blocks go straight out after what is buffered.
    if (count > epptr() - pptr()) {
        if (sync() != 0 || !writeOut(data, static_cast<size_t>(count))) return 0;
        return count;
    }
    traits_type::copy(pptr(), data, static_cast<size_t>(count));
    pbump(static_cast<int>(count));
    return count;
}

}  // namespace tessan::cli
