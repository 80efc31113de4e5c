/*
 * Lays out named columns as tab-separated text, or passes them to the Igor writer when the path's
 * ending asks for it.
 */
#include "cli/formats/table_writer.h"

#include <cctype>

#include "cli/formats/igor_text.h"

#include "cli/output/number_text.h"

namespace tessan::cli {

std::string formatTable(const std::vector<NamedColumn>& columns) {
    std::string text = "#";
    for (size_t c = 0; c < columns.size(); ++c) text += (c == 0 ? " " : "\t") + columns[c].name;
    text += '\n';
    // The first column sets the row count for all; with no columns the text is just "#" and a line
    // end.
    size_t rows = columns.empty() ? 0 : columns[0].values.size();
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) text += '\t';
            appendNumber(columns[c].values[r], &text);
        }
        text += '\n';
    }
    return text;
}

std::string formatTableFor(const std::vector<NamedColumn>& columns, const std::string& path) {
    // A path shorter than 4 characters gets an empty tail and so the plain table.
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".itx" ? formatIgorText(columns) : formatTable(columns);
}

}  // namespace tessan::cli
