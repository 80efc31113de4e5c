// Plain-text data read with a column list (formats/column_list.h), as laboratory
// reflectometers write them: angles in degrees, counts with their counting times and
// attenuators, several scans one after another. The result is one reflectivity curve:
//   - θ = 2θ / 2; Q = 4π sin θ / λ at the given wavelength (Å);
//   - a rate R = counts × attenuation / time (time 1 and attenuation 1 when absent),
//     its uncertainty dR = σ × attenuation / time, where σ is the dr column (the counts'
//     own uncertainty) or else the Poisson error √counts, taken as √1 = 1 for a bin of
//     0 counts: an empty bin says the rate is low, not that it is known exactly, and
//     keeps a finite weight;
//   - a new scan starts where the scan column changes, or, without one, wherever the
//     angle (or Q) falls back; within a scan it must increase. The scans' points are
//     merged into one curve in order of angle (or Q);
//   - points at θ <= 0 (files often start just below the direct beam) are skipped and
//     counted; θ above 90° is refused.
// Refused with "SOURCE:LINE: why": a line whose width is not the list's, a value not
// finite, negative counts, a time <= 0, an attenuation below 1, a negative dr, dq or
// dtheta, and angles that do not increase within a scan. A dr of exactly 0 is left
// out and counted, as in files read without a list.
#ifndef TESSAN_FORMATS_COLUMN_DATA_H
#define TESSAN_FORMATS_COLUMN_DATA_H

#include <string>
#include <vector>

#include "formats/column_list.h"
#include "formats/data_file.h"

namespace tessan::cli {

// `wavelength` (Å) turns angles into Q; it is not used for a list with q.
bool parseColumnData(const std::string& text, const std::string& sourceName,
                     const std::vector<DataColumn>& columns, double wavelength, MeasuredData* data,
                     std::string* error);
bool readColumnData(const std::string& path, const std::vector<DataColumn>& columns, double wavelength,
                    MeasuredData* data, std::string* error);

// "SOURCE: 3 of 250 points lie at θ <= 0 and are skipped (the first at line 12)", empty
// when none were: the one warning every front end gives.
std::string skippedAngleWarning(const MeasuredData& data, const std::string& sourceName);

}  // namespace tessan::cli

#endif
