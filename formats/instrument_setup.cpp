/*
 * Puts an angle scan's wavelengths and smearing into words for the reports. linesText writes out
 * the wavelength lines, and describeInstrument ends either of its outcomes with that text, so the
 * wavelength is told whether or not the curve was smeared.
 */
#include "formats/instrument_setup.h"

#include <cmath>

#include "formats/number_text.h"

namespace tessan::cli {

std::string linesText(const fit::Instrument& instrument) {
    std::string text;
    const bool several = instrument.lines.size() > 1;
    for (const fit::WavelengthLine& line : instrument.lines) {
        text += (text.empty() ? "" : ", ") + formatNumber(line.wavelength) + " \u00c5";
        // The weight is relative to the other lines, so a single line is written without one.
        if (several) text += " (weight " + formatNumber(line.weight) + ")";
    }
    return text;
}

void describeInstrument(const fit::Instrument& instrument, const fit::HostSide& side, const MeasuredData& data,
                        const std::string& dataName, bool smears, CurveSetup* setup) {
    const std::string at = " at " + linesText(instrument);
    std::string divergence;
    // NaN means no divergence was given. A given one, even 0, goes before the data's dtheta column
    // and counts as instrument smearing below.
    if (!std::isnan(side.dTheta)) divergence = "dtheta = " + formatNumber(side.dTheta) + "\u00b0 (FWHM)";
    else if (!data.dtheta.empty()) divergence = "the dtheta column of " + dataName + " (FWHM)";
    const bool spread = instrument.dLambdaOverLambda > 0;
    if (!smears || (divergence.empty() && !spread)) {
        setup->smearing = SmearingSource::None;
        // setup->instrument is not touched on this path; readers must look at smearing first.
        setup->why = (smears ? "no divergence and no wavelength spread are given" : "the function does not smear") + at;
        return;
    }
    setup->smearing = SmearingSource::Instrument;
    setup->instrument = divergence;
    if (spread)
        setup->instrument += (divergence.empty() ? "" : ", ") + std::string("dlambda/lambda = ") +
                             formatNumber(instrument.dLambdaOverLambda) + " (FWHM)";
    setup->instrument += at;
}

}  // namespace tessan::cli
