// Plain columns: Q R [dR [dQ]] per line, every line as wide as the first.
#include "formats/raw_columns.h"

namespace tessan::cli {

// The first row sets the width, and on failure *error names the line at fault.
bool readPlainColumns(const std::string& text, const std::string& sourceName, RawColumns* raw,
                      std::string* error) {
    std::vector<NumberRow> rows;
    if (!parseNumberRows(text, sourceName, &rows, error)) return false;
    // Text without data lines succeeds and leaves raw untouched.
    if (rows.empty()) return true;
    size_t width = rows[0].values.size();
    if (width < 2) {
        *error = sourceName + ":" + std::to_string(rows[0].line) +
                 ": a data line needs at least two columns, Q and R";
        return false;
    }
    // Has to pass before takeColumn, which indexes each row without a check.
    if (!checkWidth(rows, width, sourceName, "line " + std::to_string(rows[0].line) + " has",
                    error)) {
        return false;
    }
    // A column's position in the file is its Column number: three columns fill Q, R and dR, and a
    // fifth or later one is ignored.
    for (size_t c = 0; c < width && c < kColumns; ++c) {
        takeColumn(rows, c, static_cast<Column>(c), raw);
    }
    takeLines(rows, raw);
    return true;
}

}  // namespace tessan::cli
