// A finished fit as the user reads it: a text report for the terminal and a JSON report
// for programs. Both are functions of the problem and the summary.
#ifndef TESSAN_CLI_FORMATS_FIT_REPORT_H
#define TESSAN_CLI_FORMATS_FIT_REPORT_H

#include <string>

#include "fit/problem.h"
#include "fit/summary.h"

namespace tessan::cli {

struct FitReport {
    const fit::Problem* problem = nullptr;
    const fit::Summary* summary = nullptr;
    std::string function;
    std::string dataName;
    fit::Resolution resolution = fit::Resolution::Fwhm;  // of dQ and dQPercent
};

// Function, method, points, evaluations, seconds, chi^2/point and chi^2/(n - p); a row
// per parameter with value, +-sigma (or "held", "at bound", "not determined") and
// unit; the correlation matrix of the varied parameters.
std::string fitReportText(const FitReport& report);

// The keys function, method, points, evaluations, seconds, chi2_per_point,
// reduced_chi2, stopped, message, threads, resolution, unweighted, parameters (every
// name -> value, sigma, varied, lower, upper; null where there is none), varied_names
// and correlation (a list of lists in the order of varied_names).
std::string fitReportJson(const FitReport& report);

}  // namespace tessan::cli

#endif
