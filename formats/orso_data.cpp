// The data of an ORSO text file: columns as its header lists them, Q in 1/angstrom or
// 1/nm, the first data set only.
#include <sstream>

#include "formats/orso_columns.h"
#include "formats/raw_columns.h"
#include "formats/text_file.h"

namespace tessan::cli {

namespace {

// Later data sets of an ORSO file start with a header comment naming them.
std::string firstDataSet(const std::string& text) {
    std::istringstream lines(text);
    std::string line, kept;
    // The file's own header may mention data_set too, so that word ends the set only after a data
    // line has been seen.
    bool sawData = false;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(" \t\r");
        if (start != std::string::npos && line[start] != '#') sawData = true;
        if (sawData && start != std::string::npos && line[start] == '#' &&
            line.find("data_set") != std::string::npos) {
            break;
        }
        // Comments and blank lines are kept so that line numbers in later errors match the file.
        kept += line + '\n';
    }
    return kept;
}

// Sets the factor that brings values to 1/angstrom: 0.5 in 1/nm times 0.1 is 0.05. A missing unit
// is taken as 1/angstrom.
bool orsoQScale(const std::string& unit, const std::string& what, const std::string& sourceName,
                double* scale, std::string* error) {
    std::string lower = lowercase(unit);
    if (lower.empty() || lower == "1/angstrom" || lower == "1/a" || lower == "1/\xc3\x85") {
        *scale = 1.0;
    } else if (lower == "1/nm") {
        *scale = 0.1;
    } else {
        *error = sourceName + ": " + what + " is in '" + unit + "'; expected 1/angstrom or 1/nm";
        return false;
    }
    return true;
}

}  // namespace

bool readOrsoData(const std::string& text, const std::string& sourceName, RawColumns* raw,
              std::string* error) {
    std::vector<OrsoColumn> header;
    if (!parseOrsoColumns(text, sourceName, &header, error)) return false;
    // -1 marks a column the header does not list.
    int index[kColumns] = {-1, -1, -1, -1};
    // The order must match the Column enumeration, because the position here is cast to a Column
    // below.
    const char* names[kColumns] = {"Qz", "R", "sR", "sQz"};
    for (size_t c = 0; c < header.size(); ++c) {
        for (int k = 0; k < kColumns; ++k) {
            // When a name is listed twice, the first column with it is used.
            if (header[c].name == names[k] && index[k] < 0) index[k] = static_cast<int>(c);
        }
    }
    // Only the first two, Qz and R, are required; the error columns may be missing.
    for (int k = 0; k < 2; ++k) {
        if (index[k] < 0) {
            *error = sourceName + ": the '# columns:' list has no " + names[k] + " column";
            return false;
        }
    }
    std::vector<NumberRow> rows;
    if (!parseNumberRows(firstDataSet(text), sourceName, &rows, error)) return false;
    // Must come before the columns are taken, since those are picked by their place in the header.
    if (!checkWidth(rows, header.size(), sourceName, "the '# columns:' list names", error)) {
        return false;
    }
    for (int k = 0; k < kColumns; ++k) {
        if (index[k] >= 0)
            takeColumn(rows, static_cast<size_t>(index[k]), static_cast<Column>(k), raw);
    }
    takeLines(rows, raw);
    const OrsoColumn& q = header[index[kQ]];
    // A refused unit is found only after raw has been filled, so raw counts only when this
    // function returns true.
    if (!orsoQScale(q.unit, "Qz", sourceName, &raw->qScale, error)) return false;
    // A resolution column without a unit of its own shares Qz's: with Qz in 1/nm both scales are
    // 0.1.
    raw->dqScale = raw->qScale;
    if (index[kDQ] >= 0) {
        const OrsoColumn& dq = header[index[kDQ]];
        if (!dq.unit.empty() && !orsoQScale(dq.unit, "sQz", sourceName, &raw->dqScale, error)) {
            return false;
        }
        // Anything but 'fwhm' in any letter case, a missing value_is included, is read as sigma.
        raw->resolution =
            lowercase(dq.valueIs) == "fwhm" ? ResolutionKind::Fwhm : ResolutionKind::Sigma;
    }
    return true;
}

}  // namespace tessan::cli
