/*
 * Reads a reflectivity curve from plain columns, ORSO text or Igor text and brings it to one form:
 * Q in 1/Angstrom and dQ as a full width at half maximum. readDataFile loads the text,
 * detectDataFormat picks the format, and parseDataText calls the matching reader. Each reader
 * fills a RawColumns with the numbers as written, plus their scales, kind of resolution and line
 * numbers. The values are checked before any scaling, so messages show the numbers and places the
 * user sees in the file. The caller's data is assigned after the last check, so a failure leaves
 * it unchanged.
 */
#include "cli/formats/data_file.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "cli/formats/igor_text.h"
#include "cli/formats/number_rows.h"
#include "cli/formats/orso_columns.h"
#include "cli/formats/text_file.h"
#include "cli/output/number_text.h"

namespace tessan::cli {

namespace {

// The order is relied on below: it is the column order of plain files and of Igor waves, it
// indexes the name tables, and the first two are the required ones.
enum Column { kQ, kR, kDR, kDQ, kColumns };
const char* const kColumnNames[kColumns] = {"Q", "R", "dR", "dQ"};

// Q, R, dR and dQ as the file holds them; a column the file lacks is empty.
struct RawColumns {
    std::vector<double> columns[kColumns];
    // One entry per point, also used to tell whether there are points at all. 0 marks a point
    // without a known line.
    std::vector<int> lines;
    // Holds for plain columns, Igor text and ORSO files without an sQz column; readOrso replaces
    // it when that column exists.
    ResolutionKind resolution = ResolutionKind::Fwhm;
    double qScale = 1.0;   // to 1/Angstrom
    double dqScale = 1.0;  // to 1/Angstrom
};

std::string lowercase(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 text can have as plain char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string firstLine(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    // When the text ends without a line break, find_first_of returns npos; the length is then huge
    // and substr cuts it at the end of the text.
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

// Plain columns and ORSO data: every row as long as the first, or as the header says.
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

void takeColumn(const std::vector<NumberRow>& rows, size_t from, Column to, RawColumns* raw) {
    for (const NumberRow& row : rows) raw->columns[to].push_back(row.values[from]);
}

void takeLines(const std::vector<NumberRow>& rows, RawColumns* raw) {
    for (const NumberRow& row : rows) raw->lines.push_back(row.line);
}

// Takes the columns by position as Q, R, dR and dQ.
bool readPlainColumns(const std::string& text, const std::string& sourceName, RawColumns* raw,
                      std::string* error) {
    std::vector<NumberRow> rows;
    if (!parseNumberRows(text, sourceName, &rows, error)) return false;
    // Not an error at this point: the line list stays empty and parseDataText reports that there
    // are no data points.
    if (rows.empty()) return true;
    size_t width = rows[0].values.size();
    if (width < 2) {
        *error = sourceName + ":" + std::to_string(rows[0].line) +
                 ": a data line needs at least two columns, Q and R";
        return false;
    }
    if (!checkWidth(rows, width, sourceName, "line " + std::to_string(rows[0].line) + " has",
                    error)) {
        return false;
    }
    // Columns after the fourth are ignored, though checkWidth still wants every row to have them.
    // With three columns dQ stays empty.
    for (size_t c = 0; c < width && c < kColumns; ++c) {
        takeColumn(rows, c, static_cast<Column>(c), raw);
    }
    takeLines(rows, raw);
    return true;
}

// Later data sets of an ORSO file start with a header comment naming them.
std::string firstDataSet(const std::string& text) {
    // Copies from the start of the text, so line numbers in later messages still match the file.
    std::istringstream lines(text);
    std::string line, kept;
    bool sawData = false;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(" \t\r");
        if (start != std::string::npos && line[start] != '#') sawData = true;
        // A comment with data_set ends the copy once a data row has been seen. The first data set
        // may name itself in its own header, where sawData is still false.
        if (sawData && start != std::string::npos && line[start] == '#' &&
            line.find("data_set") != std::string::npos) {
            break;
        }
        kept += line + '\n';
    }
    return kept;
}

bool orsoQScale(const std::string& unit, const std::string& what, const std::string& sourceName,
                double* scale, std::string* error) {
    std::string lower = lowercase(unit);
    // A missing unit counts as 1/angstrom. The last spelling is 1/Å in UTF-8, whose capital letter
    // a bytewise lowercase leaves alone in the C locale.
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

// Finds the columns by name, so they may stand in any order and among others that are not used.
bool readOrso(const std::string& text, const std::string& sourceName, RawColumns* raw,
              std::string* error) {
    std::vector<OrsoColumn> header;
    if (!parseOrsoColumns(text, sourceName, &header, error)) return false;
    int index[kColumns] = {-1, -1, -1, -1};
    const char* names[kColumns] = {"Qz", "R", "sR", "sQz"};
    for (size_t c = 0; c < header.size(); ++c) {
        for (int k = 0; k < kColumns; ++k) {
            // The first column with a matching name wins; later ones of the same name are passed
            // over.
            if (header[c].name == names[k] && index[k] < 0) index[k] = static_cast<int>(c);
        }
    }
    // Covers Qz and R, the first two names. Missing sR or sQz columns leave their vectors empty.
    for (int k = 0; k < 2; ++k) {
        if (index[k] < 0) {
            *error = sourceName + ": the '# columns:' list has no " + names[k] + " column";
            return false;
        }
    }
    std::vector<NumberRow> rows;
    if (!parseNumberRows(firstDataSet(text), sourceName, &rows, error)) return false;
    if (!checkWidth(rows, header.size(), sourceName, "the '# columns:' list names", error)) {
        return false;
    }
    for (int k = 0; k < kColumns; ++k) {
        if (index[k] >= 0)
            takeColumn(rows, static_cast<size_t>(index[k]), static_cast<Column>(k), raw);
    }
    takeLines(rows, raw);
    const OrsoColumn& q = header[index[kQ]];
    if (!orsoQScale(q.unit, "Qz", sourceName, &raw->qScale, error)) return false;
    // An sQz column without a unit is taken to be in the unit of Qz; a unit of its own replaces
    // this scale below.
    raw->dqScale = raw->qScale;
    if (index[kDQ] >= 0) {
        const OrsoColumn& dq = header[index[kDQ]];
        if (!dq.unit.empty() && !orsoQScale(dq.unit, "sQz", sourceName, &raw->dqScale, error)) {
            return false;
        }
        // Anything but fwhm, including no statement at all, is read as sigma.
        raw->resolution =
            lowercase(dq.valueIs) == "fwhm" ? ResolutionKind::Fwhm : ResolutionKind::Sigma;
    }
    return true;
}

bool readIgorTextData(const std::string& text, const std::string& sourceName, RawColumns* raw,
                      std::string* error) {
    std::vector<NamedColumn> waves;
    if (!parseIgorText(text, sourceName, &waves, error)) return false;
    if (waves.size() < 2) {
        *error = sourceName + ": needs at least two waves, Q and R; it holds " +
                 std::to_string(waves.size());
        return false;
    }
    // Waves after the fourth are dropped before the lengths are compared, so their length does not
    // matter.
    if (waves.size() > kColumns) waves.resize(kColumns);
    for (size_t w = 0; w < waves.size(); ++w) {
        const NamedColumn& wave = waves[w];
        if (wave.values.size() != waves[0].values.size()) {
            *error = sourceName + ": wave '" + wave.name + "' has " +
                     std::to_string(wave.values.size()) + " points, but '" + waves[0].name +
                     "' has " + std::to_string(waves[0].values.size());
            return false;
        }
        raw->columns[w] = wave.values;
    }
    // Waves are given no line numbers here, so zeros make placeOf name the point instead, counted
    // from 1: index 4 is reported as point 5.
    raw->lines.assign(waves[0].values.size(), 0);
    return true;
}

std::string placeOf(const std::string& sourceName, const RawColumns& raw, size_t point) {
    if (raw.lines[point] > 0) return sourceName + ":" + std::to_string(raw.lines[point]);
    return sourceName + ": point " + std::to_string(point + 1);
}

// Every value finite, every dR positive, every dQ at least 0.
bool checkValues(const RawColumns& raw, const std::string& sourceName, std::string* error) {
    // Goes column by column, so a bad Q on a late row is reported before a bad R on an early one.
    // R may be zero or negative, as only its finiteness is tested.
    for (int c = 0; c < kColumns; ++c) {
        for (size_t i = 0; i < raw.columns[c].size(); ++i) {
            double value = raw.columns[c][i];
            const char* why = nullptr;
            if (!std::isfinite(value)) {
                why = " must be a finite number, not ";
            } else if (c == kDR && value <= 0) {
                why = " must be positive, not ";
            } else if (c == kDQ && value < 0) {
                why = " must not be negative, not ";
            }
            if (why != nullptr) {
                *error = placeOf(sourceName, raw, i) + ": " + kColumnNames[c] + why +
                         formatNumber(value);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// The file name's ending outranks the content: a file ending in .ort is read as ORSO whatever its
// first line says. The first line that is not blank decides for other names, and plain columns are
// what remains.
DataFormat detectDataFormat(const std::string& path, const std::string& text) {
    std::string name = lowercase(path);
    if (endsWith(name, ".ort")) return DataFormat::Orso;
    if (endsWith(name, ".itx")) return DataFormat::IgorText;
    std::string first = firstLine(text);
    if (first == "IGOR") return DataFormat::IgorText;
    if (first.find("ORSO") != std::string::npos) return DataFormat::Orso;
    return DataFormat::PlainColumns;
}

bool parseDataText(const std::string& text, const std::string& sourceName, DataFormat format,
                   std::optional<ResolutionKind> resolution, MeasuredData* data,
                   std::string* error) {
    RawColumns raw;
    bool read = false;
    switch (format) {
        case DataFormat::PlainColumns:
            read = readPlainColumns(text, sourceName, &raw, error);
            break;
        case DataFormat::Orso:
            read = readOrso(text, sourceName, &raw, error);
            break;
        case DataFormat::IgorText:
            read = readIgorTextData(text, sourceName, &raw, error);
            break;
    }
    // Has to come before scaling, and relies on each reader having filled lines for every point,
    // because placeOf indexes that list.
    if (!read || !checkValues(raw, sourceName, error)) return false;
    if (raw.lines.empty()) {
        *error = sourceName + ": no data points";
        return false;
    }
    MeasuredData parsed;
    parsed.format = format;
    parsed.lines = raw.lines;
    for (double q : raw.columns[kQ]) parsed.q.push_back(q * raw.qScale);
    parsed.r = raw.columns[kR];
    parsed.dr = raw.columns[kDR];
    // The caller's choice overrides what the file or its format says about dQ.
    ResolutionKind kind = resolution ? *resolution : raw.resolution;
    // Joins unit and width in one factor: a sigma of 0.02 in 1/nm becomes 0.02 * 0.1 *
    // kFwhmPerSigma. Without a dQ column there is nothing to multiply and dq stays empty.
    double factor = raw.dqScale * (kind == ResolutionKind::Sigma ? kFwhmPerSigma : 1.0);
    for (double dq : raw.columns[kDQ]) parsed.dq.push_back(dq * factor);
    *data = std::move(parsed);
    return true;
}

bool readDataFile(const std::string& path, std::optional<ResolutionKind> resolution,
                  MeasuredData* data, std::string* error) {
    std::string text;
    if (!readTextFile(path, &text, error)) return false;
    return parseDataText(text, path, detectDataFormat(path, text), resolution, data, error);
}

}  // namespace tessan::cli
