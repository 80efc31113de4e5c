// The names a user gives the columns of a plain-text data file (--columns, a fit
// description's columns:, read_data's columns=): what each column holds, in the order
// of the file. Laboratory files hold angles in degrees and counts; the reader
// (formats/column_data.h) turns them into a reflectivity curve.
#ifndef TESSAN_FORMATS_COLUMN_LIST_H
#define TESSAN_FORMATS_COLUMN_LIST_H

#include <string>
#include <string_view>
#include <vector>

namespace tessan::cli {

enum class DataColumn {
    TwoTheta,     // 2θ, degrees
    Theta,        // θ, degrees
    Q,            // 1/Å
    R,            // reflectivity (or a rate)
    DR,           // the uncertainty of R, or of counts
    Counts,       // detector counts
    Time,         // counting time per point (any unit, > 0)
    Attenuation,  // factor >= 1 by which the beam was reduced
    Scan,         // a number that changes where a new scan starts
    DQ,           // FWHM, 1/Å (Q data)
    DTheta,       // angular divergence, degrees FWHM (angle data)
    Skip,         // ignored
};

// "2theta", "theta", ... as typed.
std::string_view columnName(DataColumn column);

// Names separated by commas or white space, each at most once but `skip`. The list needs
// one of 2theta, theta and q; one of r and counts; time and attenuation only with
// counts; dq only with q, dtheta only with angles. Errors say which name breaks which
// rule.
bool parseColumnList(std::string_view text, std::vector<DataColumn>* columns, std::string* error);

bool holds(const std::vector<DataColumn>& columns, DataColumn column);
// The list has 2theta or theta.
bool holdsAngles(const std::vector<DataColumn>& columns);

}  // namespace tessan::cli

#endif
