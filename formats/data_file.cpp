/*
 * Reads a measured curve in one of three formats and brings it to common units. detectDataFormat
 * picks the format, the matching reader fills a RawColumns with the file's own numbers, and
 * checkValues refuses bad ones before parseDataText scales them and drops the points whose dR is
 * 0. The result reaches the caller only when at least one point is left.
 */
#include "formats/data_file.h"

#include <cmath>

#include "formats/raw_columns.h"
#include "formats/text_file.h"
#include "formats/number_text.h"

namespace tessan::cli {

namespace {

std::string firstLine(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "";
    // Without a line break find_first_of gives npos, and the length then runs past the end, which
    // substr cuts to the rest of the text.
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

std::string placeOf(const std::string& sourceName, const RawColumns& raw, size_t point) {
    // A line of 0 means the format keeps no line numbers, so the point is named by its position,
    // counted from 1.
    if (raw.lines[point] > 0) return sourceName + ":" + std::to_string(raw.lines[point]);
    return sourceName + ": point " + std::to_string(point + 1);
}

// Every value finite, every dR positive or 0 (left out later), every dQ at least 0.
bool checkValues(const RawColumns& raw, const std::string& sourceName, std::string* error) {
    // An optional column that the file lacks is empty and passes without a test.
    for (int c = 0; c < kColumns; ++c) {
        for (size_t i = 0; i < raw.columns[c].size(); ++i) {
            double value = raw.columns[c][i];
            const char* why = nullptr;
            if (!std::isfinite(value)) {
                why = " must be a finite number, not ";
            } else if (c == kDR && value < 0) {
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

DataFormat detectDataFormat(const std::string& path, const std::string& text) {
    std::string name = lowercase(path);
    // The extension decides before the content, so a .ort file is read as ORSO whatever its first
    // line says.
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
            read = readOrsoData(text, sourceName, &raw, error);
            break;
        case DataFormat::IgorText:
            read = readIgorTextData(text, sourceName, &raw, error);
            break;
    }
    if (!read || !checkValues(raw, sourceName, error)) return false;
    if (raw.lines.empty()) {
        *error = sourceName + ": no data points";
        return false;
    }
    MeasuredData parsed;
    parsed.format = format;
    parsed.dqReadAs = resolution ? *resolution : raw.resolution;
    // Brings dQ to 1/Å and to a full width in one step. With a dqScale of 1, a sigma of 0.001
    // becomes about 0.00235, while a value read as FWHM stays 0.001.
    const double factor =
        raw.dqScale * (parsed.dqReadAs == ResolutionKind::Sigma ? kFwhmPerSigma : 1.0);
    // Taken from the raw columns before the loop, so that dr and dq either stay empty or gain one
    // value for each point kept.
    const bool hasDr = !raw.columns[kDR].empty(), hasDq = !raw.columns[kDQ].empty();
    for (size_t i = 0; i < raw.lines.size(); ++i) {
        if (hasDr && raw.columns[kDR][i] == 0) {
            // The old count is compared, so only the first point left out records its place.
            if (parsed.leftOut++ == 0) {
                parsed.firstLeftOut = raw.lines[i] > 0 ? "line " + std::to_string(raw.lines[i])
                                                       : "point " + std::to_string(i + 1);
            }
            // Skips the whole point, which keeps lines, q, r, dr and dq in step by index.
            continue;
        }
        parsed.lines.push_back(raw.lines[i]);
        parsed.q.push_back(raw.columns[kQ][i] * raw.qScale);
        parsed.r.push_back(raw.columns[kR][i]);
        if (hasDr) parsed.dr.push_back(raw.columns[kDR][i]);
        if (hasDq) parsed.dq.push_back(raw.columns[kDQ][i] * factor);
    }
    // Differs from the earlier test for no points: here the file had some, but each was left out.
    if (parsed.q.empty()) {
        *error = sourceName + ": no data points: every dR is 0";
        return false;
    }
    *data = std::move(parsed);
    return true;
}

bool readDataFile(const std::string& path, std::optional<ResolutionKind> resolution,
                  MeasuredData* data, std::string* error) {
    std::string text;
    if (!readTextFile(path, &text, error)) return false;
    return parseDataText(text, path, detectDataFormat(path, text), resolution, data, error);
}

std::string leftOutWarning(const MeasuredData& data, const std::string& sourceName) {
    if (data.leftOut == 0) return "";
    const bool one = data.leftOut == 1;
    // q holds only the points kept, so the file's total adds those left out: 71 kept and 8 left
    // out give "8 of 79".
    return sourceName + ": " + std::to_string(data.leftOut) + " of " +
           std::to_string(data.q.size() + data.leftOut) + " points " + (one ? "has" : "have") +
           " dR = 0 and " + (one ? "is left out (at " : "are left out (the first at ") +
           data.firstLeftOut + ")";
}

}  // namespace tessan::cli
