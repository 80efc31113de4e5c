// Data read as an angle scan with the instrument settings a user gives
// (formats/instrument_settings.h): one function reads the data with them and one
// puts the result into a measurement, so that every front end refuses the same input
// with the same words.
#ifndef TESSAN_CLI_MODEL_SCAN_READING_H
#define TESSAN_CLI_MODEL_SCAN_READING_H

#include <optional>
#include <string>
#include <vector>

#include "formats/data_file.h"
#include "formats/instrument_settings.h"
#include "formats/model_file.h"
#include "fit/problem/problem.h"

namespace tessan::cli {

// The data and the instrument they were measured with.
struct ScanData {
    MeasuredData data;
    fit::Instrument instrument;  // no lines for Q data
    std::vector<std::string> warnings;  // points left out or skipped, for the front end
};

// Reads `path` with the column list, or with the readers of the file's own format
// (resolution says how their dQ is meant). Refused: an unknown column list, angles
// without a wavelength, a wavelength, divergence, spread, angular offset or footprint
// with Q data, a footprint without both lengths, and every setting out of its range.
bool readScan(const std::string& path, const InstrumentSettings& settings,
              std::optional<ResolutionKind> resolution, ScanData* scan, std::string* error);

// The scan's points, angles and instrument, and its host side's angle settings, into m.
void putScan(const ScanData& scan, const InstrumentSettings& settings, const ModelHostSide& file,
             fit::Measurement* m);

// The settings' theta offset, divergence and footprint lengths into a host side, each
// given one over the model file's; the file's lengths only with a footprint chosen.
void putAngleSide(const InstrumentSettings& settings, const ModelHostSide& file, fit::HostSide* side);

// "log" or "chi2".
bool parseObjective(const std::string& text, fit::Objective* objective, std::string* error);

}  // namespace tessan::cli

#endif
