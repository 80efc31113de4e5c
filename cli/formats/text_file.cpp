/*
 * Loads a whole file into memory under a size cap and hands back text in one form: no UTF-8 byte
 * order mark and LF line ends only. The bytes gather in a local string that reaches *text only
 * after every check has passed, so a failure leaves *text untouched.
 */
#include "cli/formats/text_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessan::cli {

namespace {

// LF line ends only, whichever the file used.
void normaliseLineEnds(std::string* text) {
    if (text->find('\r') == std::string::npos) return;
    std::string normal;
    normal.reserve(text->size());
    for (size_t i = 0; i < text->size(); ++i) {
        char c = (*text)[i];
        // The CR of a CR LF pair is dropped and a lone CR becomes LF: "a\r\nb\rc" turns into
        // "a\nb\nc".
        if (c != '\r') {
            normal += c;
        } else if (i + 1 == text->size() || (*text)[i + 1] != '\n') {
            normal += '\n';
        }
    }
    *text = std::move(normal);
}

// Only exact multiples of 1048576 are shown in MiB, so the limit is never rounded: 2097152 gives
// "2 MiB", 1500000 gives "1500000 bytes".
std::string sizeText(size_t bytes) {
    return bytes % (size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                          : std::to_string(bytes) + " bytes";
}

}  // namespace

bool readTextFile(const std::string& path, std::string* text, std::string* error,
                  size_t maxBytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string contents;
    struct stat info;
    // The size only serves to reserve memory; the loop below reads to the end and enforces the cap
    // itself, also for pipes and for files that grow.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<unsigned long long>(info.st_size) <= maxBytes) {
        contents.reserve(static_cast<size_t>(info.st_size));
    }
    char chunk[65536];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before appending, so contents never exceeds maxBytes; a file of exactly maxBytes
        // passes.
        if (contents.size() + got > maxBytes) {
            tooLarge = true;
            break;
        }
        contents.append(chunk, got);
    }
    // A directory opens but fails on the first read.
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    int readError = errno;
    std::fclose(file);
    if (tooLarge) {
        *error = "cannot read '" + path + "': it is larger than " + sizeText(maxBytes) +
                 ", more than any wave or data file holds";
        return false;
    }
    if (failed) {
        *error = "cannot read '" + path + "': " + std::strerror(readError);
        return false;
    }
    if (contents.compare(0, 3, "\xef\xbb\xbf") == 0) contents.erase(0, 3);
    normaliseLineEnds(&contents);
    *text = std::move(contents);
    return true;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    // Past this check a kept character exists, so find_last_not_of cannot return npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace tessan::cli
