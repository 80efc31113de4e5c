#include "cli/formats/wave_file.h"

#include "cli/formats/number_rows.h"
#include "cli/formats/text_file.h"

namespace tessan::cli {

bool parseWaveText(const std::string& text, const std::string& sourceName,
                   std::vector<double>* values, std::string* error) {
    std::vector<NumberRow> rows;
    if (!parseNumberRows(text, sourceName, &rows, error)) return false;
    std::vector<double> parsed;
    for (const NumberRow& row : rows)
        parsed.insert(parsed.end(), row.values.begin(), row.values.end());
    *values = std::move(parsed);
    return true;
}

bool readWaveFile(const std::string& path, std::vector<double>* values, std::string* error) {
    std::string text;
    return readTextFile(path, &text, error) && parseWaveText(text, path, values, error);
}

}  // namespace tessan::cli
