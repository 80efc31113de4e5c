/*
 * Reads a wave from a file by loading its text and passing that to the number list parser, with
 * the path as source name.
 */
#include "cli/formats/wave_file.h"

#include "cli/formats/number_rows.h"
#include "cli/formats/text_file.h"

namespace tessan::cli {

bool parseWaveText(const std::string& text, const std::string& sourceName,
                   std::vector<double>* values, std::string* error) {
    return parseNumberList(text, sourceName, values, error);
}

bool readWaveFile(const std::string& path, std::vector<double>* values, std::string* error) {
    std::string text;
    // A failed read skips the parse, so *error keeps the read's message.
    return readTextFile(path, &text, error) && parseWaveText(text, path, values, error);
}

}  // namespace tessan::cli
