// The instrument of an angle scan, as a laboratory reflectometer measures: the
// wavelength lines of its source, the relative wavelength spread, and the footprint of
// its beam on a sample of finite length. Measured angles become Q only in the model
// call, Q = 4π sin(θ + thetaOffset) / λ, so that an angular zero error is fitted as the
// angle it is. The fitted numbers (thetaOffset, dTheta, beamWidth, sampleLength) live in
// HostSide; what stays fixed during a fit lives here. Header-only and pure, so that the
// file readers and every front end share it.
#ifndef TESSAN_FIT_PROBLEM_INSTRUMENT_H
#define TESSAN_FIT_PROBLEM_INSTRUMENT_H

#include <cmath>
#include <vector>

namespace tessan::fit {

// hc in keV·Å: λ (Å) = kHcKevAngstrom / E (keV).
constexpr double kHcKevAngstrom = 12.398419843320026;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;

// One line of the source: its wavelength (Å) and relative weight (> 0).
struct WavelengthLine {
    double wavelength = 0.0;
    double weight = 1.0;
};

enum class FootprintShape { None, Gaussian, Rectangular };

struct Instrument {
    // Empty: Q-space data. Otherwise the curve is the weight-normalised sum of the
    // curves at every line; the first line's Q is the one reports and windows use.
    std::vector<WavelengthLine> lines;
    double dLambdaOverLambda = 0.0;  // FWHM, relative
    FootprintShape footprint = FootprintShape::None;

    bool angleSpace() const { return !lines.empty(); }
};

// Q (1/Å) of an incidence angle θ (degrees) at wavelength λ (Å).
inline double qOfTheta(double thetaDegrees, double wavelength) {
    return 4.0 * kPi * std::sin(thetaDegrees * kRadiansPerDegree) / wavelength;
}

// The fraction of the beam that falls on a centred sample of length `sampleLength`
// along the beam at incidence θ (degrees); beamWidth and sampleLength in one unit (mm).
// The beam's footprint on the sample plane is w / sin θ long; the sample takes the
// part within ±L/2, that is |u| < L sin θ / 2 across the beam:
//   rectangular beam of full width w:  min(1, L sin θ / w);
//   Gaussian beam of FWHM w:           erf(√(ln 2) · L sin θ / w).
// 0 at θ <= 0, where the beam misses the sample's surface.
inline double footprintFraction(FootprintShape shape, double thetaDegrees, double beamWidth,
                                double sampleLength) {
    if (shape == FootprintShape::None) return 1.0;
    if (!(thetaDegrees > 0)) return 0.0;
    const double across = sampleLength * std::sin(thetaDegrees * kRadiansPerDegree) / beamWidth;
    if (shape == FootprintShape::Rectangular) return std::fmin(1.0, across);
    return std::erf(std::sqrt(std::log(2.0)) * across);
}

// The FWHM resolution (1/Å) at incidence θ (degrees) and wavelength λ (Å) of a beam with
// angular divergence dTheta (degrees, FWHM) and relative wavelength spread dλ/λ (FWHM):
// (dQ/Q)² = (dλ/λ)² + (dθ / tan θ)², written as (Q dλ/λ)² + (4π cos θ dθ / λ)² so that
// it stays finite as θ goes to 0.
inline double instrumentResolution(double thetaDegrees, double wavelength, double dThetaDegrees,
                                   double dLambdaOverLambda) {
    const double theta = thetaDegrees * kRadiansPerDegree;
    const double fromSpread = qOfTheta(thetaDegrees, wavelength) * dLambdaOverLambda;
    const double fromDivergence =
        4.0 * kPi * std::cos(theta) * dThetaDegrees * kRadiansPerDegree / wavelength;
    return std::hypot(fromSpread, fromDivergence);
}

}  // namespace tessan::fit

#endif
