#include "formats/wave_file.h"

#include "formats/number_rows.h"
#include "formats/text_file.h"

namespace tessan::cli {

bool parseWaveText(const std::string& text, const std::string& sourceName,
                   std::vector<double>* values, std::string* error) {
    return parseNumberList(text, sourceName, values, error);
}

bool readWaveFile(const std::string& path, std::vector<double>* values, std::string* error) {
    // Line by line, so that the file's text is never held whole. A regular file is read
    // twice, first to count its numbers, so that the wave takes exactly its room: 10^7
    // values hold 80 MB, where their text took 200 MB more and a growing vector up to
    // twice its size. A pipe is read once, the vector growing.
    std::vector<double> parsed;
    if (notARegularFile(path).empty()) {
        size_t count = 0;
        const auto countLine = [&count](std::string_view line, int) {
            count += countNumberLine(line);
            return true;
        };
        if (!forEachFileLine(path, countLine, error)) return false;
        parsed.reserve(count);
    }
    const auto parseLine = [&](std::string_view line, int number) {
        return appendNumberLine(line, path, number, &parsed, error);
    };
    if (!forEachFileLine(path, parseLine, error)) return false;
    *values = std::move(parsed);
    return true;
}

}  // namespace tessan::cli
