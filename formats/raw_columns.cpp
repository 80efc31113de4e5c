/*
 * Copies parsed rows into separate columns. checkWidth establishes that the rows are equally long;
 * takeColumn and takeLines then append in row order, so that one index means the same row in the
 * columns and in the line numbers.
 */
#include "formats/raw_columns.h"

namespace tessan::cli {

bool checkWidth(const std::vector<NumberRow>& rows, size_t width, const std::string& sourceName,
                const std::string& widthSource, std::string* error) {
    for (const NumberRow& row : rows) {
        if (row.values.size() != width) {
            *error = sourceName + ":" + std::to_string(row.line) + ": " +
                     std::to_string(row.values.size()) + " columns, but " + widthSource + " " +
                     std::to_string(width);
            return false;
        }
    }
    return true;
}

// `from` must be smaller than every row's width, as the index is not checked here.
void takeColumn(const std::vector<NumberRow>& rows, size_t from, Column to, RawColumns* raw) {
    for (const NumberRow& row : rows) raw->columns[to].push_back(row.values[from]);
}

void takeLines(const std::vector<NumberRow>& rows, RawColumns* raw) {
    for (const NumberRow& row : rows) raw->lines.push_back(row.line);
}

}  // namespace tessan::cli
