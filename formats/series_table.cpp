/*
 * Writes the series as CSV with the same number of fields on every line. Text goes through
 * appendField, which quotes where needed, and numbers through appendValue, which may write
 * nothing; seriesCsv places the commas itself, so a missing value never shifts the columns after
 * it.
 */
#include "formats/series_table.h"

#include <cmath>

#include "formats/number_text.h"

namespace tessan::cli {

namespace {

// Quotes inside a quoted field are doubled: Si, "thin" becomes "Si, ""thin""".
void appendField(const std::string& text, std::string* out) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        *out += text;
        return;
    }
    *out += '"';
    for (char c : text) {
        if (c == '"') *out += '"';
        *out += c;
    }
    *out += '"';
}

void appendValue(double value, std::string* out) {
    if (std::isfinite(value)) appendNumber(value, out);
}

}  // namespace

// Compares exact strings, so any other status, an empty one included, counts as having no values.
bool SeriesTable::hasValues(const SeriesRow& row) {
    return row.status == "converged" || row.status == "evaluation limit" ||
           row.status == "interrupted";
}

std::string seriesCsv(const SeriesTable& table) {
    std::string out = "file,series_value";
    for (const std::string& name : table.names) {
        out += ',';
        appendField(name, &out);
        out += ',';
        appendField(name + "_sigma", &out);
    }
    out += ",chi2_per_point,status,message\n";
    for (const SeriesRow& row : table.rows) {
        appendField(row.file, &out);
        out += ',';
        appendValue(row.seriesValue, &out);
        // A row may hold fewer values or sigmas than the table has names; both fields are still
        // written, empty.
        for (size_t k = 0; k < table.names.size(); ++k) {
            out += ',';
            if (k < row.values.size()) appendValue(row.values[k], &out);
            out += ',';
            if (k < row.sigmas.size()) appendValue(row.sigmas[k], &out);
        }
        out += ',';
        appendValue(row.chi2PerPoint, &out);
        out += ',';
        appendField(row.status, &out);
        out += ',';
        appendField(row.message, &out);
        out += '\n';
    }
    return out;
}

}  // namespace tessan::cli
