/*
 * Writes columns as tab-separated text or as Igor Text, row by row into a stream. writeTableFor
 * picks the format from the path alone and opens no file; the two format functions wrap their
 * vectors as borrowed columns and run the same writers into a string.
 */
#include "formats/table_writer.h"

#include <cctype>
#include <sstream>

#include "formats/igor_text.h"
#include "formats/text_pieces.h"
#include "formats/number_text.h"

namespace tessan::cli {

namespace {

bool isIgorTextPath(const std::string& path) {
    // A path shorter than four characters gives an empty tail, which cannot match.
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    // tolower is undefined for negative values, which a plain char can hold.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".itx";
}

// The first column stands for all; no columns means no rows.
size_t rowsOf(const std::vector<NamedColumn>& columns) {
    return columns.empty() ? 0 : columns[0].values.size();
}

}  // namespace

void writeTable(const std::vector<TableColumn>& columns, size_t rows, std::ostream& out) {
    TextPieces pieces(out);
    // A reference to the buffer inside pieces: what is appended here is what pieceDone handles.
    std::string& text = pieces.text();
    text += "#";
    for (size_t c = 0; c < columns.size(); ++c) text += (c == 0 ? " " : "\t") + columns[c].name;
    text += '\n';
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) text += '\t';
            appendNumber(columns[c].value(r), &text);
        }
        text += '\n';
        // Called after each row, so the buffer need not hold the whole table.
        pieces.pieceDone();
    }
}

void writeTableFor(const std::vector<TableColumn>& columns, size_t rows, const std::string& path,
                   std::ostream& out) {
    if (isIgorTextPath(path)) {
        writeIgorText(columns, rows, out);
    } else {
        writeTable(columns, rows, out);
    }
}

std::string formatTable(const std::vector<NamedColumn>& columns) {
    std::ostringstream text;
    // The borrowed columns live until the end of this statement and point into the caller's
    // vectors.
    writeTable(borrowedColumns(columns), rowsOf(columns), text);
    return text.str();
}

std::string formatTableFor(const std::vector<NamedColumn>& columns, const std::string& path) {
    std::ostringstream text;
    writeTableFor(borrowedColumns(columns), rowsOf(columns), path, text);
    return text.str();
}

}  // namespace tessan::cli
