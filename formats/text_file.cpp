/*
 * Reads files whole or line by line, with the same treatment of byte-order marks and line ends
 * either way. readTextFile fills one string and passes it to prepareText; forEachFileLine feeds
 * fixed pieces to a LineCutter, which carries unfinished lines and split line ends from one piece
 * to the next. Both refuse a regular file by its size first and also count the bytes as they
 * arrive, since a pipe has no size to check. The path checks and small text helpers at the end
 * stand alone.
 */
#include "formats/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessan::cli {

namespace {

// LF line ends only, whichever the file used.
void normaliseLineEnds(std::string* text) {
    // Text without CR is already in the wanted form and is spared the copy.
    if (text->find('\r') == std::string::npos) return;
    std::string normal;
    normal.reserve(text->size());
    for (size_t i = 0; i < text->size(); ++i) {
        char c = (*text)[i];
        // A CR before LF is dropped and the LF kept on the next pass; a lone CR becomes LF, so
        // "a\r\nb\rc" gives "a\nb\nc".
        if (c != '\r') {
            normal += c;
        } else if (i + 1 == text->size() || (*text)[i + 1] != '\n') {
            normal += '\n';
        }
    }
    *text = std::move(normal);
}

std::string sizeText(size_t bytes) {
    // Whole multiples of 1048576 are shown in MiB: 2097152 gives "2 MiB", 1000 gives "1000 bytes".
    return bytes % (size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                          : std::to_string(bytes) + " bytes";
}

std::string tooLargeMessage(const std::string& path, size_t maxBytes) {
    return "cannot read '" + path + "': it is larger than " + sizeText(maxBytes) +
           ", more than any wave or data file holds";
}

}  // namespace

bool readTextFile(const std::string& path, std::string* text, std::string* error,
                  size_t maxBytes) {
    // O_CLOEXEC keeps the descriptor from leaking into a program started meanwhile.
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    // Read straight into the string: a regular file's size is known, anything else
    // (a pipe, a device) grows it chunk by chunk up to the limit.
    std::string contents;
    struct stat info;
    // The first chunk, 64 KiB, for a pipe or device and for a regular file that reports size 0.
    size_t expected = 1 << 16;
    const bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    // A regular file over the limit is refused by its size, before a gigabyte of it is
    // read into memory.
    if (regular && static_cast<uint64_t>(info.st_size) > maxBytes) {
        close(descriptor);
        *error = tooLargeMessage(path, maxBytes);
        return false;
    }
    // The extra byte leaves room for the read that finds the end: a 100-byte file gets 101 bytes,
    // the first read fills 100 and the next returns 0 without growing the string.
    if (regular && info.st_size > 0) expected = static_cast<size_t>(info.st_size) + 1;
    size_t length = 0;
    int readError = 0;
    bool tooLarge = false;
    // One byte beyond the limit is enough to tell a file of exactly maxBytes from a longer one.
    contents.resize(std::min(expected, maxBytes + 1));
    for (;;) {
        // The string must grow before reading, because a read of zero bytes returns 0 and would
        // look like the end of the file.
        if (length == contents.size()) {
            if (contents.size() > maxBytes) {
                tooLarge = true;
                break;
            }
            contents.resize(std::min(2 * contents.size(), maxBytes + 1));
        }
        ssize_t got = read(descriptor, &contents[length], contents.size() - length);
        // A signal interrupted the read before any data came; it is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // A directory opens but fails on the first read.
            readError = errno;
            break;
        }
        if (got == 0) break;
        length += static_cast<size_t>(got);
    }
    // The read error was saved in readError because close may change errno.
    close(descriptor);
    if (tooLarge || length > maxBytes) {
        *error = tooLargeMessage(path, maxBytes);
        return false;
    }
    if (readError != 0) {
        *error = "cannot read '" + path + "': " + std::strerror(readError);
        return false;
    }
    // Cuts off the part of the buffer that was never filled. *text is assigned only after every
    // check, so a failure leaves it as it was.
    contents.resize(length);
    prepareText(&contents);
    *text = std::move(contents);
    return true;
}

namespace {

// Cuts bytes into lines as readTextFile's text would have them: a byte-order mark at the
// start dropped, CR LF, CR and LF each one line end.
class LineCutter {
public:
    // Only a reference to take is kept, so the function must outlive the cutter.
    explicit LineCutter(const std::function<bool(std::string_view, int)>& take) : take_(take) {}

    // Takes the next piece of the file, cut at any byte; false means that take asked to stop.
    bool add(const char* bytes, size_t count) {
        size_t i = 0;
        for (; atStart_ && i < count; ++i) {
            // The mark may arrive split over reads from a pipe.
            static constexpr char kMark[] = "\xef\xbb\xbf";
            // line_ holds the mark bytes matched so far, so its size picks the next one to
            // compare. On a mismatch they stay in line_ as the start of the first line.
            if (bytes[i] != kMark[line_.size()]) {
                atStart_ = false;
                break;
            }
            line_ += bytes[i];
            if (line_.size() == 3) {
                line_.clear();
                atStart_ = false;
            }
        }
        while (i < count) {
            // The CR already ended its line. An LF right after it belongs to the same line end,
            // even when it opens the next piece.
            if (afterCarriageReturn_) {
                afterCarriageReturn_ = false;
                if (bytes[i] == '\n') {
                    ++i;
                    continue;
                }
            }
            size_t end = i;
            while (end < count && bytes[end] != '\n' && bytes[end] != '\r') ++end;
            // No line end in the rest of this piece: the text waits in line_ for the next one.
            if (end == count) {
                line_.append(bytes + i, end - i);
                break;
            }
            afterCarriageReturn_ = bytes[end] == '\r';
            // A line wholly inside this piece is passed where it lies.
            const bool whole = line_.empty();
            if (!whole) line_.append(bytes + i, end - i);
            // The view is valid only during the call, since line_ is cleared and the read buffer
            // is reused. Numbers start at 1.
            if (!take_(whole ? std::string_view(bytes + i, end - i) : line_, ++number_))
                return false;
            line_.clear();
            i = end + 1;
        }
        return true;
    }
    // The last line, when the text does not end in a line end.
    bool finish() { return line_.empty() || take_(line_, ++number_); }

private:
    const std::function<bool(std::string_view, int)>& take_;
    std::string line_;
    int number_ = 0;
    bool atStart_ = true;
    bool afterCarriageReturn_ = false;
};

}  // namespace

bool forEachFileLine(const std::string& path,
                     const std::function<bool(std::string_view line, int number)>& take,
                     std::string* error, size_t* regularSize, size_t maxBytes) {
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat info;
    const bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && static_cast<uint64_t>(info.st_size) > maxBytes) {
        close(descriptor);
        *error = tooLargeMessage(path, maxBytes);
        return false;
    }
    // Set before the first line is passed, so take can already use it; 0 stands for anything but a
    // regular file.
    if (regularSize != nullptr) *regularSize = regular ? static_cast<size_t>(info.st_size) : 0;
    std::vector<char> buffer(size_t{1} << 16);
    LineCutter cutter(take);
    size_t length = 0;
    for (;;) {
        ssize_t got = read(descriptor, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // A directory opens but fails on the first read.
            *error = "cannot read '" + path + "': " + std::strerror(errno);
            close(descriptor);
            return false;
        }
        if (got == 0) break;
        length += static_cast<size_t>(got);
        // Catches pipes and files that grow while being read. Lines from earlier pieces have
        // already been passed to take by then.
        if (length > maxBytes) {
            close(descriptor);
            *error = tooLargeMessage(path, maxBytes);
            return false;
        }
        // take stopped the reading; *error is not written here.
        if (!cutter.add(buffer.data(), static_cast<size_t>(got))) {
            close(descriptor);
            return false;
        }
    }
    close(descriptor);
    return cutter.finish();
}

// Returns a phrase to follow "it", or an empty string for a regular file. stat follows symbolic
// links, so a link is judged by its target.
std::string notARegularFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? "does not exist" : std::string("cannot be examined: ") + std::strerror(errno);
    }
    if (S_ISREG(info.st_mode)) return "";
    const char* kind = S_ISDIR(info.st_mode)    ? "a directory"
                       : S_ISFIFO(info.st_mode) ? "a FIFO"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                       : S_ISCHR(info.st_mode)  ? "a character device"
                       : S_ISBLK(info.st_mode)  ? "a block device"
                                                : nullptr;
    return kind == nullptr ? "is not a regular file" : std::string("is ") + kind + ", not a file";
}

// An empty result means a regular file; whether it may be opened is not tested.
std::string unreadableInput(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "cannot read '" + path + "': " + std::strerror(errno);
    if (S_ISREG(info.st_mode)) return "";
    // Uses the system's own text for EISDIR, the error that reading a directory gives.
    if (S_ISDIR(info.st_mode)) return "cannot read '" + path + "': " + std::strerror(EISDIR);
    return "cannot read '" + path + "': it " + notARegularFile(path);
}

void prepareText(std::string* text) {
    // compare stops at the end of a shorter text, so this needs no length check.
    if (text->compare(0, 3, "\xef\xbb\xbf") == 0) text->erase(0, 3);
    normaliseLineEnds(text);
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    // A character outside the set exists at first, so the search from the end finds one too.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string lowercase(std::string text) {
    for (char& c : text) {
        // Changes ASCII letters only, whatever the locale; the bytes of UTF-8 characters pass
        // unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace tessan::cli
