// libFuzzer harness for the readers of the files users keep: plain columns, ORSO text
// (its columns, and a key of its header as a series reads it), Igor Text and wave
// (model) files, and lab files read with a column list. The first byte chooses the
// reader and how dQ is read (and, with 0x40, one of four column lists to read the text
// with as well); the rest is the file's bytes, prepared as a file read from disk is
// (byte-order mark, CR line ends).
//
// Every input must end in data or in a refusal with a message. Data read must hold what
// the readers promise: columns of one length, finite values, dR above zero, dQ not
// negative. A table written from the data must read back bit for bit. Anything else,
// like any sanitizer report, is a finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/column_data.h"
#include "formats/data_file.h"
#include "formats/igor_text.h"
#include "formats/orso_columns.h"
#include "formats/series_values.h"
#include "formats/table_writer.h"
#include "formats/text_file.h"
#include "formats/wave_file.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    __builtin_trap();
}

void checkRefusal(bool read, const std::string& error) {
    if (!read && error.empty()) finding("a refusal without a message");
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void checkData(const tessan::cli::MeasuredData& data) {
    size_t n = data.q.size();
    if (n == 0 || data.r.size() != n || data.lines.size() != n) finding("columns of unequal length");
    if (!data.dr.empty() && data.dr.size() != n) finding("dR of another length");
    if (!data.dq.empty() && data.dq.size() != n) finding("dQ of another length");
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(data.q[i]) || !std::isfinite(data.r[i])) finding("a value not finite");
        if (!data.dr.empty() && !(data.dr[i] > 0)) finding("dR not above zero");
        if (!data.dq.empty() && !(data.dq[i] >= 0 && std::isfinite(data.dq[i])))
            finding("dQ negative or not finite");
    }
    // Plain columns written from the data read back as the same doubles.
    std::vector<tessan::cli::NamedColumn> table = {{"Q", data.q}, {"R", data.r}};
    if (!data.dr.empty()) table.push_back({"dR", data.dr});
    tessan::cli::MeasuredData back;
    std::string error;
    if (!tessan::cli::parseDataText(tessan::cli::formatTable(table), "table",
                                    tessan::cli::DataFormat::PlainColumns,
                                    tessan::cli::ResolutionKind::Fwhm, &back, &error)) {
        finding("a table of read data is refused: " + error);
    }
    if (!sameBits(back.q, data.q) || !sameBits(back.r, data.r) || !sameBits(back.dr, data.dr))
        finding("a table of read data reads back other values");
}

// A lab file read with a column list: every point at 0 < θ <= 90° with a finite Q, a
// positive dR, and its angle columns one per point.
void checkColumnData(const std::string& text, uint8_t choice) {
    static const char* const kLists[] = {"2theta counts time attenuation", "scan theta counts dr",
                                         "q r dr dq", "2theta r dr dtheta"};
    std::vector<tessan::cli::DataColumn> columns;
    std::string error;
    if (!tessan::cli::parseColumnList(kLists[(choice >> 2) & 3], &columns, &error)) finding("a list refused");
    tessan::cli::MeasuredData data;
    const bool read = tessan::cli::parseColumnData(text, "fuzz", columns, 1.5406, &data, &error);
    checkRefusal(read, error);
    if (!read) return;
    checkData(data);
    const bool angles = tessan::cli::holdsAngles(columns);
    if (angles != (data.theta.size() == data.q.size())) finding("angles missing or of another length");
    for (double theta : data.theta) {
        if (!(theta > 0 && theta <= 90)) finding("an angle outside 0 < theta <= 90");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = bytes[0];
    std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    tessan::cli::prepareText(&text);
    std::string error;
    std::optional<tessan::cli::ResolutionKind> resolution;
    if (choice & 0x10) resolution = tessan::cli::ResolutionKind::Fwhm;
    if (choice & 0x20) resolution = tessan::cli::ResolutionKind::Sigma;
    if (choice & 0x40) checkColumnData(text, choice);
    switch (choice % 4) {
        case 3: {
            std::vector<double> values;
            checkRefusal(tessan::cli::parseWaveText(text, "fuzz", &values, &error), error);
            return 0;
        }
        case 1: {
            std::vector<tessan::cli::OrsoColumn> columns;
            checkRefusal(tessan::cli::parseOrsoColumns(text, "fuzz", &columns, &error), error);
            tessan::cli::HeaderValue value;
            for (const char* key : {"data_source.sample.sample_parameters.temperature",
                                    "data_source.measurement.data_files.0.timestamp"}) {
                const bool found = tessan::cli::orsoHeaderValue(text, "fuzz.ort", "key", key, &value, &error);
                checkRefusal(found, error);
                if (found && !std::isfinite(value.value)) finding("a series value not finite");
            }
            break;
        }
        case 2: {
            std::vector<tessan::cli::NamedColumn> waves;
            bool read = tessan::cli::parseIgorText(text, "fuzz", &waves, &error);
            checkRefusal(read, error);
            if (read) {
                // What is written reads back as the same waves.
                std::vector<tessan::cli::NamedColumn> back;
                if (!tessan::cli::parseIgorText(tessan::cli::formatIgorText(waves), "again",
                                                &back, &error))
                    finding("written Igor Text is refused: " + error);
                if (back.size() != waves.size()) finding("written Igor Text loses waves");
            }
            break;
        }
        default:
            break;
    }
    const tessan::cli::DataFormat formats[] = {tessan::cli::DataFormat::PlainColumns,
                                               tessan::cli::DataFormat::Orso,
                                               tessan::cli::DataFormat::IgorText};
    tessan::cli::MeasuredData data;
    bool read = tessan::cli::parseDataText(text, "fuzz", formats[choice % 4 % 3], resolution,
                                           &data, &error);
    checkRefusal(read, error);
    if (read) checkData(data);
    return 0;
}
