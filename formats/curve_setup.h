// How a measured curve meets its model: what smears the model (the data's dQ column, a
// constant dQ, a relative dQ/Q, or nothing) and which of its points lie in the Q window.
// reflect's summary, the fit's text and JSON reports and the saved model all describe a
// run with these words, so that a result says how it was computed.
#ifndef TESSAN_FORMATS_CURVE_SETUP_H
#define TESSAN_FORMATS_CURVE_SETUP_H

#include <cstddef>
#include <limits>
#include <string>

#include "formats/data_file.h"
#include "fit/problem/host_side.h"

namespace tessan::cli {

// Instrument: an angle scan's divergence and wavelength spread (formats/instrument_setup.h).
enum class SmearingSource { None, DataColumn, ConstantDq, RelativeDq, Instrument };

struct CurveSetup {
    SmearingSource smearing = SmearingSource::None;
    // ConstantDq: dQ in 1/Å; RelativeDq: 100 dQ/Q in %; NaN otherwise.
    double resolution = std::numeric_limits<double>::quiet_NaN();
    // How the constant is meant, or how the data's column was read (it is handed to the
    // plug-in as FWHM either way).
    ResolutionKind convention = ResolutionKind::Fwhm;
    std::string column;  // DataColumn: the data file whose column smears
    std::string why;     // None: why nothing smears
    std::string instrument;  // Instrument: the divergence, spread and lines in words
    // The window in measured Q (1/Å) and how many of the curve's points it holds.
    double qMin = -std::numeric_limits<double>::infinity();
    double qMax = std::numeric_limits<double>::infinity();
    size_t inside = 0, total = 0;
};

// The setup of one curve: `smears` whether the function smears at all, `side` the host
// side as used (fitted values included), `data` the curve read from `dataName` (its dQ
// column and how it was read), `inside` of `total` points in the window.
CurveSetup curveSetup(const std::string& function, bool smears, const fit::HostSide& side,
                      const MeasuredData& data, const std::string& dataName, double qMin,
                      double qMax, size_t inside, size_t total);

// "the dQ column of d.ort, read as sigma", "a constant dQ = 0.0035 Å⁻¹ (FWHM)",
// "dQ/Q = 5 % (sigma)", "none: Tessan does not smear".
std::string smearingText(const CurveSetup& setup);
// "0.012 <= Q <= 0.25 Å⁻¹: 59 of 60 points", "Q >= 0.012 Å⁻¹: ...", or "all 60 points"
// without a window.
std::string windowText(const CurveSetup& setup);
// "data column", "constant", "relative", "none": the JSON report's names.
const char* smearingName(SmearingSource source);

}  // namespace tessan::cli

#endif
