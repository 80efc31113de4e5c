#include "cli/formats/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessan::cli {

bool readTextFile(const std::string& path, std::string* text, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string contents;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) contents.append(chunk, got);
    // A directory opens but fails on the first read.
    bool failed = std::ferror(file) != 0;
    int readError = errno;
    std::fclose(file);
    if (failed) {
        *error = "cannot read '" + path + "': " + std::strerror(readError);
        return false;
    }
    *text = std::move(contents);
    return true;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace tessan::cli
