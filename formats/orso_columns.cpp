/*
 * Finds the column list in an ORSO header and turns each item into a name, a unit and an error
 * convention. headerLines strips the comment signs, then parseOrsoColumns looks for the top-level
 * key and gathers each item's pairs into a map, whether in flow or block style. Columns are built
 * only after the list has ended, since an item may span several lines. Only the YAML forms such a
 * list uses are understood.
 */
#include "formats/orso_columns.h"

#include <map>
#include <sstream>

#include "formats/text_file.h"

namespace tessan::cli {

namespace {

std::string unquoted(const std::string& value) {
    std::string text = trimmed(value);
    // Both ends must carry the same quote sign, and the length test keeps a lone quote from being
    // taken as a pair.
    if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0]) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// Header lines are comments; the YAML is what follows "# ". Data lines end the header.
std::vector<std::string> headerLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream input(text);
    std::string line;
    while (std::getline(input, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trimmed(line).empty()) continue;
        if (line[0] != '#') break;
        // Takes off one space at most, because the rest is YAML indentation: '#   unit: 1/nm'
        // becomes '  unit: 1/nm', which still belongs to the item above it.
        lines.push_back(line.compare(0, 2, "# ") == 0 ? line.substr(2) : line.substr(1));
    }
    return lines;
}

size_t indentOf(const std::string& line) {
    size_t indent = line.find_first_not_of(' ');
    return indent == std::string::npos ? line.size() : indent;
}

// The top-level key only: other sections may hold keys of the same name.
bool isColumnsKey(const std::string& line) {
    return indentOf(line) == 0 && trimmed(line) == "columns:";
}

// "key: value" into the item; text without a colon is ignored.
void addPair(const std::string& text, std::map<std::string, std::string>* item) {
    // Splits at the first colon, so the value may hold more of them.
    size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    (*item)[trimmed(text.substr(0, colon))] = unquoted(text.substr(colon + 1));
}

// "{a: 1, b: 'x, y'}": commas inside quotes do not split.
void addFlowPairs(const std::string& text, std::map<std::string, std::string>* item) {
    size_t close = text.rfind('}');
    // The text between the braces: in '{a: 1}' the close is at 5, so 4 characters from position 1
    // give 'a: 1'.
    std::string inner = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    std::string pair;
    char quote = 0;
    for (char c : inner) {
        // Inside quotes only the same sign closes them; the other kind is plain text. The quotes
        // are kept in the pair for unquoted to remove.
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            addPair(pair, item);
            pair.clear();
            continue;
        }
        pair += c;
    }
    // The last pair has no comma after it.
    addPair(pair, item);
}

void addItemText(const std::string& text, std::map<std::string, std::string>* item) {
    if (!text.empty() && text[0] == '{') {
        addFlowPairs(text, item);
    } else {
        addPair(text, item);
    }
}

}  // namespace

bool parseOrsoColumns(const std::string& text, const std::string& sourceName,
                      std::vector<OrsoColumn>* columns, std::string* error) {
    std::vector<std::string> lines = headerLines(text);
    size_t start = 0;
    while (start < lines.size() && !isColumnsKey(lines[start])) ++start;
    if (start == lines.size()) {
        *error = sourceName + ": no '# columns:' list in the header";
        return false;
    }
    std::vector<std::map<std::string, std::string>> items;
    size_t itemIndent = 0;
    for (size_t i = start + 1; i < lines.size(); ++i) {
        std::string content = trimmed(lines[i]);
        size_t indent = indentOf(lines[i]);
        if (content.empty() || content[0] == '#') continue;  // YAML comment
        // A dash opens an item only when alone or followed by a space. A lone dash starts an empty
        // item that the deeper lines below it fill.
        if (content[0] == '-' && (content.size() == 1 || content[1] == ' ')) {
            items.emplace_back();
            itemIndent = indent;
            addItemText(trimmed(content.substr(1)), &items.back());
        } else if (!items.empty() && indent > itemIndent) {
            // Block style: with the dash at indent 0, '  unit: 1/nm' at indent 2 adds to the same
            // item. A line no deeper than the dash ends the list.
            addItemText(content, &items.back());
        } else {
            break;  // the next key of the header
        }
    }
    std::vector<OrsoColumn> parsed;
    for (size_t i = 0; i < items.size(); ++i) {
        OrsoColumn column;
        auto& item = items[i];
        // Looking up a missing key gives an empty string, so an absent key and an empty value are
        // treated alike.
        if (!item["name"].empty()) {
            column.name = item["name"];
        } else if (!item["error_of"].empty()) {
            // An error_of of 'Qz' becomes 'sQz', the name readOrsoData looks for. An item's own
            // name goes first.
            column.name = "s" + item["error_of"];
        } else {
            *error = sourceName + ": column " + std::to_string(i + 1) +
                     " of the '# columns:' list has neither a name nor an error_of";
            return false;
        }
        column.unit = item["unit"];
        column.valueIs = item["value_is"];
        parsed.push_back(column);
    }
    if (parsed.empty()) {
        *error = sourceName + ": the '# columns:' list is empty";
        return false;
    }
    *columns = std::move(parsed);
    return true;
}

}  // namespace tessan::cli
