/*
 * Records how a curve was smeared and windowed, and puts that record into words. curveSetup fills
 * a CurveSetup from the settings and the data, and smearingText and windowText turn it into
 * sentences, while smearingName gives short names for reports. The texts depend on the setup
 * alone, so a setup filled elsewhere, as with the Instrument source, is described in the same way.
 */
#include "formats/curve_setup.h"

#include <cmath>

#include "formats/number_text.h"

namespace tessan::cli {

namespace {

const char* conventionName(ResolutionKind kind) {
    return kind == ResolutionKind::Sigma ? "sigma" : "FWHM";
}

}  // namespace

CurveSetup curveSetup(const std::string& function, bool smears, const fit::HostSide& side,
                      const MeasuredData& data, const std::string& dataName, double qMin,
                      double qMax, size_t inside, size_t total) {
    CurveSetup setup;
    setup.qMin = qMin;
    setup.qMax = qMax;
    setup.inside = inside;
    setup.total = total;
    const ResolutionKind constant =
        side.resolution == fit::Resolution::Sigma ? ResolutionKind::Sigma : ResolutionKind::Fwhm;
    // The first case that holds wins: a function that does not smear overrules every resolution, a
    // constant dQ comes before a relative one, and both come before the data's column. NaN in
    // side.dQ or side.dQPercent means that the setting was not given.
    if (!smears) {
        setup.why = function + " does not smear";
    } else if (!std::isnan(side.dQ)) {
        setup.smearing = SmearingSource::ConstantDq;
        setup.resolution = side.dQ;
        setup.convention = constant;
    } else if (!std::isnan(side.dQPercent)) {
        setup.smearing = SmearingSource::RelativeDq;
        setup.resolution = side.dQPercent;
        setup.convention = constant;
    } else if (!data.dq.empty()) {
        setup.smearing = SmearingSource::DataColumn;
        setup.column = dataName;
        // The convention comes from the data here, not from side.resolution, which describes only
        // the constants.
        setup.convention = data.dqReadAs;
    } else {
        setup.why = "the data have no dQ column and no constant resolution is given";
    }
    return setup;
}

std::string smearingText(const CurveSetup& setup) {
    switch (setup.smearing) {
        case SmearingSource::DataColumn:
            return "the dQ column of " + setup.column + ", read as " + conventionName(setup.convention);
        case SmearingSource::ConstantDq:
            return "a constant dQ = " + formatNumber(setup.resolution) + " \u00c5\u207b\u00b9 (" +
                   conventionName(setup.convention) + ")";
        case SmearingSource::RelativeDq:
            return "dQ/Q = " + formatNumber(setup.resolution) + " % (" + conventionName(setup.convention) +
                   ")";
        case SmearingSource::Instrument:
            return setup.instrument;
        case SmearingSource::None:
            break;
    }
    // Reached only for None; curveSetup fills why in both of its branches that leave the source at
    // None.
    return "none: " + setup.why;
}

std::string windowText(const CurveSetup& setup) {
    const std::string points = std::to_string(setup.total) + (setup.total == 1 ? " point" : " points");
    // An infinite limit stands for an open side, so a window from 0.012 to infinity is written
    // with its lower limit alone. The counts are taken as given and not recomputed from the
    // limits.
    const bool lower = std::isfinite(setup.qMin), upper = std::isfinite(setup.qMax);
    if (!lower && !upper) return "all " + points;  // no window: every point counts
    const std::string window = lower && upper ? formatNumber(setup.qMin) + " <= Q <= " + formatNumber(setup.qMax)
                               : lower        ? "Q >= " + formatNumber(setup.qMin)
                                              : "Q <= " + formatNumber(setup.qMax);
    return window + " \u00c5\u207b\u00b9: " + std::to_string(setup.inside) + " of " + points;
}

const char* smearingName(SmearingSource source) {
    switch (source) {
        case SmearingSource::DataColumn:
            return "data column";
        case SmearingSource::ConstantDq:
            return "constant";
        case SmearingSource::RelativeDq:
            return "relative";
        case SmearingSource::Instrument:
            return "instrument";
        case SmearingSource::None:
            break;
    }
    return "none";
}

}  // namespace tessan::cli
