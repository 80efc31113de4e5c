// The JSON report of a fitted series: what the series is, then one entry per curve in
// the order given, each the single fit's report (formats/fit_report.h) with the
// curve's file, series value and status in front; a curve that was not fitted has only
// those and its message.
#ifndef TESSAN_FORMATS_SERIES_REPORT_H
#define TESSAN_FORMATS_SERIES_REPORT_H

#include <string>
#include <vector>

#include "formats/fit_report.h"
#include "formats/series_table.h"
#include "fit/results/summary.h"

namespace tessan::cli {

struct SeriesReport {
    const SeriesTable* table = nullptr;
    std::string start;  // "warm start", "independent" or "joint"
    // Per row of the table: its fit's report, null where the curve was not fitted.
    std::vector<const FitReport*> fits;
    const fit::Summary* joint = nullptr;  // the joint fit with shared parameters, or null
};

// {"series": {value_name, value_unit, start, shared, curves, fitted, converged[, joint:
// {stopped, message, points, chi2_per_point, evaluations, seconds, iterations}]},
// "curves": [{file, series_value, status, message, ...the fit's report}]}; numbers
// that are not finite are null.
std::string seriesReportJson(const SeriesReport& report);

}  // namespace tessan::cli

#endif
