// Wave files: numbers separated by white space, commas or line breaks; '#' starts a
// comment that runs to the end of the line.
#ifndef TESSAN_FORMATS_WAVE_FILE_H
#define TESSAN_FORMATS_WAVE_FILE_H

#include <string>
#include <vector>

namespace tessan::cli {

// On a bad token returns false with "SOURCE:LINE: not a number: 'token'" in *error.
bool parseWaveText(const std::string& text, const std::string& sourceName,
                   std::vector<double>* values, std::string* error);
// Reads and parses a file; an unreadable file gives "cannot read 'PATH': reason".
bool readWaveFile(const std::string& path, std::vector<double>* values, std::string* error);

}  // namespace tessan::cli

#endif
