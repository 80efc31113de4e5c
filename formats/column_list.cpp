/*
 * Turns the column names a user types into DataColumn values and back again. One table pairs each
 * value with its spelling, so parsing, columnName and the names quoted in errors agree.
 * parseColumnList first reads the words into a local list, then tests which columns may stand
 * together, and hands the list over only when both steps succeed; on failure the caller's list is
 * untouched.
 */
#include "formats/column_list.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tessan::cli {

namespace {

constexpr std::array<std::pair<DataColumn, std::string_view>, 12> kNames{{
    {DataColumn::TwoTheta, "2theta"},
    {DataColumn::Theta, "theta"},
    {DataColumn::Q, "q"},
    {DataColumn::R, "r"},
    {DataColumn::DR, "dr"},
    {DataColumn::Counts, "counts"},
    {DataColumn::Time, "time"},
    {DataColumn::Attenuation, "attenuation"},
    {DataColumn::Scan, "scan"},
    {DataColumn::DQ, "dq"},
    {DataColumn::DTheta, "dtheta"},
    {DataColumn::Skip, "skip"},
}};

std::string allNames() {
    std::string text;
    for (const auto& [column, name] : kNames) text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

}  // namespace

std::string_view columnName(DataColumn column) {
    for (const auto& [c, name] : kNames) {
        if (c == column) return name;
    }
    return "";
}

bool holds(const std::vector<DataColumn>& columns, DataColumn column) {
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

bool holdsAngles(const std::vector<DataColumn>& columns) {
    return holds(columns, DataColumn::TwoTheta) || holds(columns, DataColumn::Theta);
}

bool parseColumnList(std::string_view text, std::vector<DataColumn>* columns, std::string* error) {
    std::vector<DataColumn> parsed;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of(", \t", start);
        // In "q, r" the comma ends the first word and the space after it yields an empty word,
        // dropped below, so runs of separators and a trailing comma add no column.
        const std::string_view word = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (word.empty()) continue;
        const auto known = std::find_if(kNames.begin(), kNames.end(), [&](const auto& n) { return n.second == word; });
        if (known == kNames.end()) {
            *error = "columns: unknown column '" + std::string(word) + "'; the names are " + allNames();
            return false;
        }
        // Skip alone may repeat, since a file can have several columns to ignore; any other name
        // given twice would leave open which column holds the value.
        if (known->first != DataColumn::Skip && holds(parsed, known->first)) {
            *error = "columns: '" + std::string(word) + "' is named twice";
            return false;
        }
        parsed.push_back(known->first);
    }
    const auto count = [&](std::initializer_list<DataColumn> group) {
        return std::count_if(group.begin(), group.end(), [&](DataColumn c) { return holds(parsed, c); });
    };
    const char* why = nullptr;
    // This test comes first because the later ones lean on it: once it passes, a list with q has
    // no angle and a list without q has one. An empty text also ends here, with a count of 0.
    if (count({DataColumn::TwoTheta, DataColumn::Theta, DataColumn::Q}) != 1)
        why = "name one of 2theta, theta and q";
    else if (count({DataColumn::R, DataColumn::Counts}) != 1)
        why = "name one of r and counts";
    else if (!holds(parsed, DataColumn::Counts) &&
             (holds(parsed, DataColumn::Time) || holds(parsed, DataColumn::Attenuation)))
        why = "time and attenuation go with counts";
    else if (holds(parsed, DataColumn::DQ) && !holds(parsed, DataColumn::Q))
        why = "dq goes with q; angles take dtheta";
    else if (holds(parsed, DataColumn::DTheta) && holds(parsed, DataColumn::Q))
        why = "dtheta goes with angles (2theta or theta), not with q";
    if (why != nullptr) {
        *error = std::string("columns: ") + why;
        return false;
    }
    *columns = std::move(parsed);
    return true;
}

}  // namespace tessan::cli
