// The instrument settings of an angle scan as a user gives them, checked the same way
// on every route (the command line, fit descriptions, the Python module): the same
// words wherever a wavelength, an energy or a footprint is typed. The settings are
// named as the fitting library's parameters are (wavelength, beamWidth, ...).
#ifndef TESSAN_FIT_PROBLEM_INSTRUMENT_CHECK_H
#define TESSAN_FIT_PROBLEM_INSTRUMENT_CHECK_H

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/problem/host_side_check.h"
#include "fit/problem/instrument.h"

namespace tessan::fit {

// The first problem of a source's lines and spread: every wavelength finite and above
// 0, every weight finite and above 0, between 1 and 16 lines, dλ/λ finite and 0 or
// more. Empty when there is none.
std::string instrumentProblem(const std::vector<WavelengthLine>& lines, double dLambdaOverLambda);

// A footprint needs both lengths, each positive; without one, neither may be given.
std::string footprintProblem(FootprintShape shape, double beamWidth, double sampleLength);

// "gaussian", "rectangular" or "none".
bool parseFootprintShape(std::string_view text, FootprintShape* shape, std::string* error);

// "1.54056:1,1.54439:0.5": wavelengths (Å) with their weights; a line without ":W"
// weighs 1.
bool parseWavelengthLines(std::string_view text, std::vector<WavelengthLine>* lines, std::string* error);

// What a user says of the probe and its wavelength, as every front end takes it.
struct ProbeSettings {
    std::string probe;  // "", "xray" or "neutron"; "" is X-rays
    std::optional<double> wavelength;  // Å
    std::optional<double> energy;      // keV, X-rays only
    std::string wavelengths;           // the list above; X-rays only
};

// The lines of the settings, or a message: one of wavelength, energy and wavelengths is
// needed, and only one; an energy or several lines are X-ray settings.
bool resolveProbe(const ProbeSettings& settings, std::vector<WavelengthLine>* lines, std::string* error);

}  // namespace tessan::fit

#endif
