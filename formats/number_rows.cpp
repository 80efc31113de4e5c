/*
 * Splits text into lines and lines into numbers. appendNumberLine does the work for one line;
 * parseNumberRows and parseNumberList feed it through forEachLine and keep either rows with their
 * line numbers or one flat list. The parse functions fill a local vector and move it out at the
 * end, so a failed read leaves the caller's vector unchanged.
 */
#include "formats/number_rows.h"

#include <string_view>

#include "formats/number_text.h"

namespace tessan::cli {

namespace {

// A run of separators is one gap, so '1,,2' holds two numbers and no empty field. '\r' is among
// them so that Windows line ends do not stick to the last token.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool appendNumberLine(std::string_view line, const std::string& sourceName, int lineNumber,
                      std::vector<double>* values, std::string* error) {
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    size_t at = 0;
    while (at < line.size()) {
        if (isSeparator(line[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < line.size() && !isSeparator(line[end])) ++end;
        std::string_view token = line.substr(at, end - at);
        double value = 0.0;
        if (!parseNumber(token, &value)) {
            *error = sourceName + ":" + std::to_string(lineNumber) + ": not a number: '" +
                     std::string(token) + "'";
            return false;
        }
        // Numbers before a bad token stay appended: '1 2 x' fails but leaves 1 and 2 behind.
        // Callers that need all or nothing pass a vector of their own.
        values->push_back(value);
        at = end;
    }
    return true;
}

size_t countNumberLine(std::string_view line) {
    line = line.substr(0, line.find('#'));
    size_t count = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        // Counts the first character of each token: '0.1, 0.2' counts at positions 0 and 5. It
        // must use the same separators and comment rule as appendNumberLine to agree with it.
        if (!isSeparator(line[at]) && (at == 0 || isSeparator(line[at - 1]))) ++count;
    }
    return count;
}

namespace {

// Calls take(line, number) for each line of the text.
template <typename Take>
bool forEachLine(const std::string& text, Take take) {
    std::string_view rest = text;
    for (int lineNumber = 1; !rest.empty(); ++lineNumber) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!take(line, lineNumber)) return false;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return true;
}

}  // namespace

bool parseNumberLine(const std::string& line, const std::string& sourceName, int lineNumber,
                     std::vector<double>* values, std::string* error) {
    std::vector<double> parsed;
    if (!appendNumberLine(line, sourceName, lineNumber, &parsed, error)) return false;
    *values = std::move(parsed);
    return true;
}

bool parseNumberRows(const std::string& text, const std::string& sourceName,
                     std::vector<NumberRow>* rows, std::string* error) {
    std::vector<NumberRow> parsed;
    NumberRow row;
    bool ok = forEachLine(text, [&](std::string_view line, int lineNumber) {
        row.values.clear();
        if (!appendNumberLine(line, sourceName, lineNumber, &row.values, error)) return false;
        if (!row.values.empty()) {
            // Lines with no numbers are left out, so the row's index does not tell its place in
            // the source.
            row.line = lineNumber;
            parsed.push_back(row);
        }
        return true;
    });
    if (!ok) return false;
    *rows = std::move(parsed);
    return true;
}

bool parseNumberList(const std::string& text, const std::string& sourceName,
                     std::vector<double>* values, std::string* error) {
    std::vector<double> parsed;
    // A number and its separator take at least two characters.
    parsed.reserve(text.size() / 2 + 1);
    bool ok = forEachLine(text, [&](std::string_view line, int lineNumber) {
        return appendNumberLine(line, sourceName, lineNumber, &parsed, error);
    });
    if (!ok) return false;
    // The reserve is a high guess: one 12-character number and its newline reserve room for 7
    // values.
    parsed.shrink_to_fit();
    *values = std::move(parsed);
    return true;
}

}  // namespace tessan::cli
