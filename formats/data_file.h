// Measured reflectivity read from the files users keep:
// - plain columns Q R [dR [dQ]], numbers separated by white space or commas, '#'
//   comments; columns after the fourth are ignored;
// - ORSO text files (.ort), columns found from the header's "columns:" list, Q in
//   1/angstrom or 1/nm; only the first data set is read;
// - Igor Text files (.itx): the first waves, in order, are Q R [dR [dQ]].
// Q and dQ come back in 1/Angstrom, dQ as the full width at half maximum. Each format's
// reader sits in a file of its own (plain_columns.cpp, orso_data.cpp, igor_data.cpp);
// this one detects the format and checks the values.
#ifndef TESSAN_FORMATS_DATA_FILE_H
#define TESSAN_FORMATS_DATA_FILE_H

#include <optional>
#include <string>
#include <vector>

namespace tessan::cli {

enum class DataFormat { PlainColumns, Orso, IgorText };

// How a file's dQ column is meant: a full width at half maximum or a standard deviation.
enum class ResolutionKind { Fwhm, Sigma };

// FWHM / sigma of a Gaussian, 2 sqrt(2 ln 2).
constexpr double kFwhmPerSigma = 2.3548200450309493;

struct MeasuredData {
    DataFormat format = DataFormat::PlainColumns;
    std::vector<double> q;  // 1/Angstrom
    std::vector<double> r;
    std::vector<double> dr;  // one standard uncertainty per point; empty when the file has none
    std::vector<double> dq;  // FWHM, 1/Angstrom; empty when the file has no resolutions
    std::vector<int> lines;  // the source line of each point; 0 where the format has none
    ResolutionKind dqReadAs = ResolutionKind::Fwhm;  // how the file's dQ column was read
    // Points of the file left out because their dR is exactly 0 (zero-count bins of a
    // measurement carry no information), and the place of the first ("line 47").
    size_t leftOut = 0;
    std::string firstLeftOut;
    // Angle data (formats/column_data.h): each point's incidence angle θ (degrees)
    // and the file's divergence column (degrees, FWHM; may be empty); q then holds
    // 4π sin θ / λ at the wavelength the file was read with. Points at θ <= 0 are
    // skipped and counted, the first's place kept.
    std::vector<double> theta, dtheta;
    size_t skippedAngles = 0;
    std::string firstSkippedAngle;
    size_t scans = 0;  // scans merged; 0 for files read without a column list
};

// From the extension (.ort, .itx), else from the first line ("IGOR", or "ORSO" in it).
DataFormat detectDataFormat(const std::string& path, const std::string& text);

// `resolution` overrides the format's own reading of dQ (plain columns and Igor Text:
// FWHM; ORSO: its value_is, sigma when absent). A point whose dR is exactly 0 is left
// out and counted; a negative, infinite or NaN dR is refused. Errors name SOURCE and
// the line.
bool parseDataText(const std::string& text, const std::string& sourceName, DataFormat format,
                   std::optional<ResolutionKind> resolution, MeasuredData* data,
                   std::string* error);
bool readDataFile(const std::string& path, std::optional<ResolutionKind> resolution,
                  MeasuredData* data, std::string* error);

// The one warning every front end gives for the points left out, "SOURCE: 8 of 79
// points have dR = 0 and are left out (the first at line 47)"; empty when none were.
std::string leftOutWarning(const MeasuredData& data, const std::string& sourceName);

}  // namespace tessan::cli

#endif
