/*
 * Reads and writes model files, whose '#' comments carry the host's settings beside the
 * coefficients. parseModelText goes over the text twice, first for host comments and then for the
 * numbers, and hands over the settings only when both succeed. mergedHostSide lays the command
 * line's settings over the file's. formatModelFile writes settings in the word order that
 * parseHostComment expects, so the two must change together.
 */
#include "formats/model_file.h"

#include <cmath>
#include <sstream>

#include "formats/text_file.h"
#include "formats/wave_file.h"
#include "formats/number_text.h"
#include "fit/problem/host_side_check.h"

namespace tessan::cli {

namespace {

// Reads "host NAME = NUMBER [fwhm|sigma] ..." after the '#'; false when the comment is
// not a host comment at all; *error set when it is one but malformed.
bool parseHostComment(const std::string& comment, const std::string& where, ModelHostSide* side,
                      std::string* error) {
    // Words are split at white space only, so '=' needs a space on both sides: 'qOffset=0.1' is
    // refused. Words after the fifth are never looked at, which leaves room for a note such as
    // '(mm)'.
    std::istringstream words(comment);
    std::string keyword, name, equals, value, convention;
    words >> keyword;
    // An ordinary comment leaves *error alone. The caller goes by the error text, because true is
    // returned for good and malformed host comments alike.
    if (keyword != "host") return false;
    words >> name >> equals >> value >> convention;
    double number = 0.0;
    if (equals != "=" || !parseNumber(value, &number)) {
        *error = where + ": a host comment reads '# host NAME = NUMBER', not '#" + comment + "'";
        return true;
    }
    std::string why;
    if (name == "qOffset") {
        why = fit::qOffsetProblem("host qOffset", number);
        // The value is stored even when the check has a complaint. That does no harm because
        // parseModelText drops its whole local result on an error.
        side->qOffset = number;
    } else if (name == "dQ" || name == "dQPercent") {
        why = fit::resolutionProblem("host " + name, number);
        (name == "dQ" ? side->dQ : side->dQPercent) = number;
        // dQ and dQPercent share this one convention, so the last line that names one decides. Any
        // other word here, such as the start of a note, leaves it as it was.
        if (convention == "fwhm") side->resolution = fit::Resolution::Fwhm;
        if (convention == "sigma") side->resolution = fit::Resolution::Sigma;
    } else if (name == "qMin" || name == "qMax") {
        (name == "qMin" ? side->qMin : side->qMax) = number;
        why = fit::qLimitProblem("host " + name, number);
    } else if (name == "thetaOffset") {
        why = fit::qOffsetProblem("host thetaOffset", number);
        side->thetaOffset = number;
    } else if (name == "dTheta") {
        why = fit::resolutionProblem("host dTheta", number);
        side->dTheta = number;
    } else if (name == "beamWidth" || name == "sampleLength") {
        why = fit::lengthProblem("host " + name, number);
        (name == "beamWidth" ? side->beamWidth : side->sampleLength) = number;
    } else {
        *error = where + ": unknown host setting '" + name +
                 "'; they are qOffset, dQ, dQPercent, qMin, qMax, thetaOffset, dTheta, beamWidth, "
                 "sampleLength";
        return true;
    }
    if (!why.empty()) *error = where + ": " + why;
    return true;
}

}  // namespace

bool parseModelText(const std::string& text, const std::string& sourceName,
                    std::vector<double>* coefficients, ModelHostSide* side, std::string* error) {
    // Filled in place of *side, so a refused file leaves the caller's settings as they were. When
    // a setting is repeated, the last line wins.
    ModelHostSide found;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The comment may follow a coefficient on the same line. Only the first '#' is cut off, so
        // '## host dQ = 1' has '#' as its first word and is no host comment.
        const size_t hash = line.find('#');
        if (hash == std::string::npos) continue;
        std::string problem;
        parseHostComment(line.substr(hash + 1), sourceName + ":" + std::to_string(number), &found,
                         &problem);
        if (!problem.empty()) {
            *error = problem;
            return false;
        }
    }
    // The numbers are read after all the comments, so a bad host comment is reported before a bad
    // number that stands higher up in the file.
    if (!parseWaveText(text, sourceName, coefficients, error)) return false;
    *side = found;
    return true;
}

bool readModelFile(const std::string& path, std::vector<double>* coefficients,
                   ModelHostSide* side, std::string* error) {
    std::string text;
    // The path doubles as the source name in error messages, and a file that could not be read is
    // not parsed.
    return readTextFile(path, &text, error) &&
           parseModelText(text, path, coefficients, side, error);
}

fit::HostSide mergedHostSide(const ModelHostSide& file, const ModelHostSide& commandLine) {
    fit::HostSide side;
    // Command line first, then the file, then 0: with 0.0002 typed and 0.00012 in the file, 0.0002
    // is used.
    side.qOffset = commandLine.qOffset.value_or(file.qOffset.value_or(0.0));
    // Both widths come from one source. With dQ typed and dQPercent = 4.5 in the file, dQPercent
    // stays unset instead of joining the typed dQ.
    const ModelHostSide& resolution = commandLine.dQ || commandLine.dQPercent ? commandLine : file;
    if (resolution.dQ) side.dQ = *resolution.dQ;
    if (resolution.dQPercent) side.dQPercent = *resolution.dQPercent;
    side.resolution =
        commandLine.resolution.value_or(file.resolution.value_or(fit::Resolution::Fwhm));
    return side;
}

std::string formatModelFile(const std::string& heading, const std::vector<double>& coefficients,
                            CoefficientLayout layout, int64_t layers, int64_t blockLayers,
                            const fit::HostSide& side, const CurveSetup& setup) {
    std::string text = "# " + heading + "\n";
    const std::vector<LayoutEntry> entries = expandLayout(layout, layers, blockLayers);
    for (size_t i = 0; i < coefficients.size(); ++i) {
        std::string value = formatNumber(coefficients[i]);
        // Comments line up after 24 characters, the longest a formatted number gets: '0.5' is
        // followed by 21 spaces. A value that fills the width still gets one space before the '#'.
        text += value + std::string(value.size() < 24 ? 24 - value.size() : 1, ' ') + "# ";
        // Coefficients beyond the layout's entries are still written, with an empty comment, so
        // none is lost.
        if (i < entries.size()) {
            text += entries[i].name;
            if (!entries[i].unit.empty()) text += " (" + std::string(entries[i].unit) + ")";
        }
        text += "\n";
    }
    // The convention must come straight after the number and before the note in parentheses, since
    // parseHostComment looks for it only as the fifth word.
    const char* convention = side.resolution == fit::Resolution::Sigma ? " sigma" : " fwhm";
    text += "# host qOffset = " + formatNumber(side.qOffset) + "  (Å⁻¹, added to the measured Q)\n";
    if (!std::isnan(side.dQ)) {
        text += "# host dQ = " + formatNumber(side.dQ) + convention + "  (Å⁻¹)\n";
    }
    if (!std::isnan(side.dQPercent)) {
        text += "# host dQPercent = " + formatNumber(side.dQPercent) + convention +
                "  (100 dQ/Q at Q + qOffset)\n";
    }
    // An angle scan's settings: it is one when it has a divergence, a footprint or an
    // angular offset to keep.
    const bool angles = setup.smearing == SmearingSource::Instrument || !std::isnan(side.dTheta) ||
                        !std::isnan(side.beamWidth) || side.thetaOffset != 0;
    if (angles) {
        // Written even when 0 once the scan counts as an angle scan, so a file with only a
        // divergence also says 'thetaOffset = 0'.
        text += "# host thetaOffset = " + formatNumber(side.thetaOffset) + "  (°, added to the measured θ)\n";
        if (!std::isnan(side.dTheta)) text += "# host dTheta = " + formatNumber(side.dTheta) + "  (°, FWHM)\n";
        if (!std::isnan(side.beamWidth)) text += "# host beamWidth = " + formatNumber(side.beamWidth) + "  (mm)\n";
        if (!std::isnan(side.sampleLength))
            text += "# host sampleLength = " + formatNumber(side.sampleLength) + "  (mm)\n";
    }
    // A limit that is not finite means that side of the window is open, and it gets no line.
    if (std::isfinite(setup.qMin)) {
        text += "# host qMin = " + formatNumber(setup.qMin) + "  (Å⁻¹, measured Q: the window compared)\n";
    }
    if (std::isfinite(setup.qMax)) {
        text += "# host qMax = " + formatNumber(setup.qMax) + "  (Å⁻¹, measured Q: the window compared)\n";
    }
    // The first word is 'smearing:', not 'host', so parseHostComment passes over this line when
    // the file is read again.
    text += "# smearing: " + smearingText(setup) + "; Q window: " + windowText(setup) + "\n";
    return text;
}

}  // namespace tessan::cli
