// A fitted series as a table: one row per curve with its file, its series value, every
// varied parameter with its 1σ, χ²/point and how its fit ended. The CSV is for other
// programs; the series plot (cli/plots/series_plot.h) draws the same table.
#ifndef TESSAN_FORMATS_SERIES_TABLE_H
#define TESSAN_FORMATS_SERIES_TABLE_H

#include <limits>
#include <string>
#include <vector>

namespace tessan::cli {

struct SeriesRow {
    std::string file;
    double seriesValue = std::numeric_limits<double>::quiet_NaN();  // NaN: none given
    // "converged", "evaluation limit", "interrupted", "failed", "unreadable" (the file
    // could not be read) or "not fitted" (a strict series stopped before it).
    std::string status;
    std::string message;  // why, for any status but converged
    // Per varied parameter, in the table's order; NaN where there is none (a failed
    // fit; a sigma at a bound or not determined).
    std::vector<double> values, sigmas;
    double chi2PerPoint = std::numeric_limits<double>::quiet_NaN();
};

struct SeriesTable {
    std::string valueName;  // what the series value is: the header key, "value", ...
    std::string valueUnit;  // "s" for timestamps, a quantity's unit, or empty
    std::vector<std::string> names, units;  // the varied parameters
    std::vector<std::string> shared;        // those fitted once for all curves
    std::vector<SeriesRow> rows;

    // True when the row's fit gave values to show.
    static bool hasValues(const SeriesRow& row);
};

// file,series_value,NAME,NAME_sigma,...,chi2_per_point,status,message: numbers that
// read back as the same doubles, an empty field where a row has none, fields with a
// comma, a quote or a line break quoted as CSV quotes them.
std::string seriesCsv(const SeriesTable& table);

}  // namespace tessan::cli

#endif
