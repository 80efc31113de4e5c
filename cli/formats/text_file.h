// Whole input files read into memory.
#ifndef TESSAN_CLI_FORMATS_TEXT_FILE_H
#define TESSAN_CLI_FORMATS_TEXT_FILE_H

#include <string>

namespace tessan::cli {

// The file's bytes; an unreadable file (missing, a directory, no permission) gives
// false with "cannot read 'PATH': reason" in *error.
bool readTextFile(const std::string& path, std::string* text, std::string* error);

// The text without leading and trailing blanks, tabs and carriage returns.
std::string trimmed(const std::string& text);

}  // namespace tessan::cli

#endif
