/*
 * Turns what a user says of a source and a footprint into wavelength lines and a shape, or into a
 * message about the first problem found. resolveProbe settles which one of the three ways gives
 * the wavelength and hands a list on to parseWavelengthLines; both routes end in
 * instrumentProblem, so they obey the same ranges. Outputs are written only on success, so a
 * failed call leaves the caller's lines or shape as they were.
 */
#include "fit/problem/instrument_check.h"

#include <charconv>

#include "fit/problem/count_limits.h"
#include "fit/problem/number_text.h"

namespace tessan::fit {

namespace {

std::string positiveProblem(std::string_view name, double value, std::string_view unit) {
    if (std::isfinite(value) && value > 0) return "";
    return std::string(name) + " must be a positive number of " + std::string(unit) + ", not " +
           numberText(value);
}

// The whole text has to be one number: from_chars skips no leading space, and the end pointer must
// reach the end of the text, so "1.5x" and " 1.5" both fail. It does read nan and inf, which the
// range checks refuse afterwards.
bool parseNumber(std::string_view text, double* value) {
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, *value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

std::string instrumentProblem(const std::vector<WavelengthLine>& lines, double dLambdaOverLambda) {
    if (lines.empty() || lines.size() > kWavelengthLineRange.highest) {
        return countOutOfRange("the number of wavelength lines", kWavelengthLineRange,
                               std::to_string(lines.size()));
    }
    for (const WavelengthLine& line : lines) {
        if (std::string why = positiveProblem("a wavelength", line.wavelength, "Å"); !why.empty()) return why;
        if (!(std::isfinite(line.weight) && line.weight > 0))
            return "a wavelength line's weight must be a positive number, not " + numberText(line.weight);
    }
    if (!(std::isfinite(dLambdaOverLambda) && dLambdaOverLambda >= 0))
        return "dLambdaOverLambda must be a finite width of 0 or more, not " + numberText(dLambdaOverLambda);
    return "";
}

std::string footprintProblem(FootprintShape shape, double beamWidth, double sampleLength) {
    if (shape == FootprintShape::None) {
        // NaN stands for a length that was not given. A length without a footprint would have no
        // effect, so it is refused instead of ignored.
        if (!std::isnan(beamWidth) || !std::isnan(sampleLength))
            return "a beam width or sample length needs a footprint, gaussian or rectangular";
        return "";
    }
    // Tested before the ranges, so that a missing length is reported as missing and not as a bad
    // number nan.
    if (std::isnan(beamWidth) || std::isnan(sampleLength))
        return "a footprint needs both the beam width and the sample length (mm)";
    if (std::string why = lengthProblem("beamWidth", beamWidth); !why.empty()) return why;
    return lengthProblem("sampleLength", sampleLength);
}

bool parseFootprintShape(std::string_view text, FootprintShape* shape, std::string* error) {
    if (text == "gaussian") *shape = FootprintShape::Gaussian;
    else if (text == "rectangular") *shape = FootprintShape::Rectangular;
    else if (text == "none") *shape = FootprintShape::None;
    else {
        *error = "footprint must be gaussian, rectangular or none, not '" + std::string(text) + "'";
        return false;
    }
    return true;
}

bool parseWavelengthLines(std::string_view text, std::vector<WavelengthLine>* lines, std::string* error) {
    std::vector<WavelengthLine> parsed;
    while (true) {
        const size_t comma = text.find(',');
        // Without a comma, npos makes substr take all that is left. A trailing comma leaves an
        // empty last item, which parseNumber refuses.
        const std::string_view item = text.substr(0, comma);
        const size_t colon = item.find(':');
        WavelengthLine line;
        const bool read = parseNumber(item.substr(0, colon), &line.wavelength) &&
                          (colon == std::string_view::npos || parseNumber(item.substr(colon + 1), &line.weight));
        if (!read) {
            *error = "wavelengths must read as WAVELENGTH[:WEIGHT],...; '" + std::string(item) + "' does not";
            return false;
        }
        parsed.push_back(line);
        // One line beyond the limit is enough for instrumentProblem to refuse the list, so a very
        // long text is not read to its end.
        if (parsed.size() > kWavelengthLineRange.highest) break;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (std::string why = instrumentProblem(parsed, 0.0); !why.empty()) {
        *error = why;
        return false;
    }
    *lines = std::move(parsed);
    return true;
}

bool resolveProbe(const ProbeSettings& s, std::vector<WavelengthLine>* lines, std::string* error) {
    if (s.probe != "" && s.probe != "xray" && s.probe != "neutron") {
        *error = "probe must be xray or neutron, not '" + s.probe + "'";
        return false;
    }
    const int given = int(s.wavelength.has_value()) + int(s.energy.has_value()) + int(!s.wavelengths.empty());
    if (given != 1) {
        *error = given == 0 ? "angles need the wavelength: give a wavelength (Å), an X-ray energy (keV) or "
                              "wavelength lines"
                            : "give one of wavelength, energy and wavelengths, not several";
        return false;
    }
    // Exactly one setting is given by now, so neutrons without a wavelength must have come with an
    // energy or a list.
    if (s.probe == "neutron" && !s.wavelength) {
        *error = "neutrons take a wavelength (Å); an energy and wavelength lines are X-ray settings";
        return false;
    }
    if (!s.wavelengths.empty()) return parseWavelengthLines(s.wavelengths, lines, error);
    WavelengthLine line;
    if (s.energy) {
        // Checked before the division, so that the message speaks of the energy the user typed. An
        // energy of 8.048 keV gives 12.39842 / 8.048, about 1.5406 Å.
        if (std::string why = positiveProblem("energy", *s.energy, "keV"); !why.empty()) {
            *error = why;
            return false;
        }
        line.wavelength = kHcKevAngstrom / *s.energy;
    } else {
        line.wavelength = *s.wavelength;
    }
    // An energy needs this check too: 1e-308 keV is positive and finite, yet its wavelength
    // overflows to infinity.
    if (std::string why = instrumentProblem({line}, 0.0); !why.empty()) {
        *error = why;
        return false;
    }
    *lines = {line};
    return true;
}

}  // namespace tessan::fit
