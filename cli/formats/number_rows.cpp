/*
 * Turns text into rows of numbers: parseNumberRows cuts the text into lines and passes each one to
 * parseNumberLine, which cuts it into tokens. Both collect into a local vector and move it out
 * only on success, so a failed parse sets *error and leaves the caller's values as they were.
 */
#include "cli/formats/number_rows.h"

#include <sstream>

#include "cli/output/number_text.h"

namespace tessan::cli {

bool parseNumberLine(const std::string& line, const std::string& sourceName, int lineNumber,
                     std::vector<double>* values, std::string* error) {
    std::string content = line.substr(0, line.find('#'));
    // Commas become blanks, so "1,,2" gives two values and no empty field.
    for (char& c : content) {
        if (c == ',') c = ' ';
    }
    std::vector<double> parsed;
    std::istringstream tokens(content);
    std::string token;
    while (tokens >> token) {
        double value = 0.0;
        if (!parseNumber(token, &value)) {
            *error =
                sourceName + ":" + std::to_string(lineNumber) + ": not a number: '" + token + "'";
            return false;
        }
        parsed.push_back(value);
    }
    *values = std::move(parsed);
    return true;
}

bool parseNumberRows(const std::string& text, const std::string& sourceName,
                     std::vector<NumberRow>* rows, std::string* error) {
    std::vector<NumberRow> parsed;
    std::istringstream lines(text);
    std::string line;
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        NumberRow row;
        row.line = lineNumber;
        if (!parseNumberLine(line, sourceName, lineNumber, &row.values, error)) return false;
        // Blank and comment-only lines yield no row but still advance lineNumber, so row.line
        // matches the source.
        if (!row.values.empty()) parsed.push_back(std::move(row));
    }
    *rows = std::move(parsed);
    return true;
}

}  // namespace tessan::cli
