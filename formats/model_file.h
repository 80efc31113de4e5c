// Model files: the coefficient wave as a wave file (formats/wave_file.h), and the
// host's own settings in comments of the form
//   # host qOffset = 0.00012
//   # host dQ = 0.0031 fwhm
//   # host dQPercent = 4.5 sigma
//   # host qMin = 0.012
//   # host qMax = 0.25
//   # host thetaOffset = 0.01      (angle scans: degrees, and dTheta in degrees FWHM,
//   # host beamWidth = 0.1          beamWidth and sampleLength of the footprint in mm)
// which the model function never sees but a fit or a recomputation needs (qMin and
// qMax: the Q window, measured Q, that the fit compared).
#ifndef TESSAN_FORMATS_MODEL_FILE_H
#define TESSAN_FORMATS_MODEL_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/curve_setup.h"
#include "fit/problem/host_side.h"
#include "kernels/model/coefficient_layouts.h"

namespace tessan::cli {

// What a model file's host comments say; each absent when the file does not say it.
struct ModelHostSide {
    std::optional<double> qOffset, dQ, dQPercent, qMin, qMax;
    std::optional<double> thetaOffset, dTheta, beamWidth, sampleLength;  // angle scans
    std::optional<fit::Resolution> resolution;  // of dQ or dQPercent
};

// The coefficients and the host comments. A "# host" comment that does not read as
// NAME = NUMBER [fwhm|sigma] with a known name is refused with "SOURCE:LINE: ...".
bool parseModelText(const std::string& text, const std::string& sourceName,
                    std::vector<double>* coefficients, ModelHostSide* side, std::string* error);
bool readModelFile(const std::string& path, std::vector<double>* coefficients,
                   ModelHostSide* side, std::string* error);

// The host side a run uses: the command line's settings over the model file's. A
// resolution given on the command line (dQ or dQPercent) replaces both of the file's.
// (The window is merged by each command: a given q-min or q-max over the file's.)
fit::HostSide mergedHostSide(const ModelHostSide& file, const ModelHostSide& commandLine);

// One coefficient per line commented with its name and unit, then the host comments of
// `side` (qOffset always, dQ and dQPercent when used; thetaOffset, dTheta, beamWidth and
// sampleLength of an angle scan) and of the window (qMin, qMax
// where finite), and a comment saying what smeared the curve, after a heading comment.
std::string formatModelFile(const std::string& heading, const std::vector<double>& coefficients,
                            CoefficientLayout layout, int64_t layers, int64_t blockLayers,
                            const fit::HostSide& side, const CurveSetup& setup);

}  // namespace tessan::cli

#endif
