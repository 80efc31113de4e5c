/*
 * Turns text into a flat list of doubles. readWaveFile loads a whole file into memory and hands it
 * to parseWaveText, with the path as the source name for messages. Both replace the caller's
 * vector only on success and describe a failure in *error.
 */
#include "cli/wave_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "cli/number_text.h"

namespace tessan_cli {

bool parseWaveText(const std::string& text, const std::string& sourceName,
                   std::vector<double>* values, std::string* error) {
    std::vector<double> parsed;
    std::istringstream lines(text);
    std::string line;
    // Line ends separate values just as blanks do; the count exists only for error messages.
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        // Without a '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        for (char& c : line) {
            if (c == ',') c = ' ';
        }
        std::istringstream tokens(line);
        std::string token;
        // A blank or comment-only line yields no token, so empty text succeeds with an empty
        // vector.
        while (tokens >> token) {
            double value = 0.0;
            if (!parseNumber(token, &value)) {
                *error = sourceName + ":" + std::to_string(lineNumber) + ": not a number: '" +
                         token + "'";
                return false;
            }
            parsed.push_back(value);
        }
    }
    *values = std::move(parsed);
    return true;
}

bool readWaveFile(const std::string& path, std::vector<double>* values, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    // A directory opens but fails on the first read.
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    int readError = errno;
    std::fclose(file);
    if (failed) {
        *error = "cannot read '" + path + "': " + std::strerror(readError);
        return false;
    }
    return parseWaveText(text, path, values, error);
}

}  // namespace tessan_cli
