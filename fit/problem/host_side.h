// What the host does to the measured Q before it calls the model: a Q offset, and a
// resolution that is a constant, a constant fraction of Q, or the data's dQ column.
// The model function has no coefficients for these, so they are the host's parameters
// `qOffset`, `dQ` and `dQPercent`.
#ifndef TESSAN_FIT_HOST_SIDE_H
#define TESSAN_FIT_HOST_SIDE_H

#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

namespace tessan::fit {

// How a resolution number is meant: a Gaussian's full width at half maximum or its
// standard deviation.
enum class Resolution { Fwhm, Sigma };

// FWHM / sigma of a Gaussian, 2 sqrt(2 ln 2).
constexpr double kFwhmPerSigma = 2.3548200450309493;

struct HostSide {
    double qOffset = 0.0;  // 1/Å, added to every measured Q before the call
    // A constant absolute resolution (1/Å) in place of the data's dQ column; NaN: not used.
    double dQ = std::numeric_limits<double>::quiet_NaN();
    // A constant relative resolution, 100 dQ/Q at Q + qOffset; NaN: not used.
    double dQPercent = std::numeric_limits<double>::quiet_NaN();
    // The convention of dQ and dQPercent (the data's column is always given as FWHM).
    Resolution resolution = Resolution::Fwhm;
    // Angle scans only (fit/problem/instrument.h): degrees added to every measured θ
    // before Q is formed; the beam's angular divergence (degrees, FWHM) in place of the
    // data's dtheta column, NaN: not used; the beam's width and the sample's length
    // along the beam (mm) of the footprint, NaN without one.
    double thetaOffset = 0.0;
    double dTheta = std::numeric_limits<double>::quiet_NaN();
    double beamWidth = std::numeric_limits<double>::quiet_NaN();
    double sampleLength = std::numeric_limits<double>::quiet_NaN();

    bool hasConstantResolution() const { return !std::isnan(dQ) || !std::isnan(dQPercent); }
};

// The names of the host's parameters, their units, in the order reports list them.
struct HostSideField {
    std::string_view name;
    std::string_view unit;
};
inline constexpr HostSideField kHostSideFields[] = {
    {"qOffset", "Å⁻¹"},
    {"dQ", "Å⁻¹"},
    {"dQPercent", "%"},
};
// The host's parameters of an angle scan, after those above: the first two for every
// angle scan, the last two with a footprint.
inline constexpr HostSideField kAngleSideFields[] = {
    {"thetaOffset", "°"},
    {"dTheta", "° (FWHM)"},
    {"beamWidth", "mm"},
    {"sampleLength", "mm"},
};

// The FWHM resolution (1/Å) handed to the plug-in for a point evaluated at `modelQ`
// (measured Q + qOffset) whose data column says `columnFwhm`.
inline double callResolution(const HostSide& side, double modelQ, double columnFwhm) {
    const double toFwhm = side.resolution == Resolution::Sigma ? kFwhmPerSigma : 1.0;
    if (!std::isnan(side.dQ)) return side.dQ * toFwhm;
    if (!std::isnan(side.dQPercent)) return side.dQPercent / 100.0 * modelQ * toFwhm;
    return columnFwhm;
}

}  // namespace tessan::fit

#endif
