#include "cli/formats/table_writer.h"

#include "cli/output/number_text.h"

namespace tessan::cli {

std::string formatTable(const std::vector<NamedColumn>& columns) {
    std::string text = "#";
    for (size_t c = 0; c < columns.size(); ++c) text += (c == 0 ? " " : "\t") + columns[c].name;
    text += '\n';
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

}  // namespace tessan::cli
