// What a user says of an angle scan and its instrument, as every route takes it
// (reflect and fit options, fit descriptions, the Python module): the column list, the
// probe and its wavelength, the footprint, the angular offset, divergence and
// wavelength spread. cli/model/scan_reading.h reads data with them.
#ifndef TESSAN_FORMATS_INSTRUMENT_SETTINGS_H
#define TESSAN_FORMATS_INSTRUMENT_SETTINGS_H

#include <optional>
#include <string>

#include "fit/problem/instrument_check.h"

namespace tessan::cli {

struct InstrumentSettings {
    std::string columns;  // the column list as typed; empty: the file's own columns
    fit::ProbeSettings probe;
    std::string footprint;  // "", "gaussian", "rectangular" or "none"
    std::optional<double> beamWidth, sampleLength;  // mm
    std::optional<double> thetaOffset;               // degrees
    std::optional<double> dTheta;                    // degrees, FWHM
    std::optional<double> dLambdaOverLambda;         // FWHM, relative
};

}  // namespace tessan::cli

#endif
