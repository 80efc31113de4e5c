// Whole input files read into memory, as text the readers can take line by line.
#ifndef TESSAN_FORMATS_TEXT_FILE_H
#define TESSAN_FORMATS_TEXT_FILE_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tessan::cli {

// More than any wave or data file holds (10⁷ rows of four numbers take about 900 MB);
// reading /dev/zero stops here.
constexpr size_t kMaxInputBytes = size_t{1} << 30;

// The file's text, with a UTF-8 byte-order mark removed and classic-Mac CR line ends
// (and CR LF) made LF, so that line numbers count as an editor shows them. An
// unreadable file (missing, a directory, no permission) or one larger than `maxBytes`
// gives false with "cannot read 'PATH': reason" in *error.
bool readTextFile(const std::string& path, std::string* text, std::string* error,
                  size_t maxBytes = kMaxInputBytes);

// The lines of the same text as readTextFile's, read through a fixed buffer of 64 KiB,
// for readers that keep only what they parse: take(line, number) for each line without
// its line end, numbered from 1. False with readTextFile's messages when the file cannot
// be read, or as soon as take returns false (take then says why). `*regularSize` gets
// the size of a regular file, before any line, and 0 for anything else.
bool forEachFileLine(const std::string& path,
                     const std::function<bool(std::string_view line, int number)>& take,
                     std::string* error, size_t* regularSize = nullptr,
                     size_t maxBytes = kMaxInputBytes);

// Empty when PATH names a regular file (after links); else what it is instead, as the
// end of a sentence about it: "does not exist", "is a directory, not a file", "is a
// FIFO, not a file", ...
std::string notARegularFile(const std::string& path);

// Empty when PATH names a regular file (after links); else why a file named as input is
// refused before it is read, in readTextFile's words where it has them ("cannot read
// 'PATH': No such file or directory", "cannot read 'PATH': Is a directory"), and for
// what a read would wait on or never end: "cannot read 'PATH': it is a FIFO, not a file".
std::string unreadableInput(const std::string& path);

// What readTextFile does to the bytes it read: the byte-order mark and CR line ends.
void prepareText(std::string* text);

// The text without leading and trailing blanks, tabs and carriage returns.
std::string trimmed(const std::string& text);

// ASCII letters in lower case; other bytes (UTF-8 included) as they are.
std::string lowercase(std::string text);
bool endsWith(const std::string& text, const std::string& tail);

}  // namespace tessan::cli

#endif
