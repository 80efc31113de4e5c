// A finished fit as the user reads it: a text report for the terminal and a JSON report
// for programs. Both are functions of the problem and the summary.
#ifndef TESSAN_FORMATS_FIT_REPORT_H
#define TESSAN_FORMATS_FIT_REPORT_H

#include <string>

#include <vector>

#include "formats/curve_setup.h"
#include "fit/methods/ensemble_sampler.h"
#include "fit/results/posterior_summary.h"
#include "fit/problem/problem.h"
#include "fit/results/summary.h"

namespace tessan::cli {

// One measured curve's share of the fit.
struct DatasetFit {
    std::string label;  // the measurement's, label.up / label.down for a spin pair
    std::string data;   // its file
    size_t points = 0;
    double chi2 = 0;
};

// The sampler's part of an mcmc fit.
struct PosteriorReport {
    const fit::PosteriorSummary* summary = nullptr;
    const fit::EnsembleOptions* options = nullptr;
    double acceptanceFraction = 0;
    int64_t steps = 0;  // completed
};

struct FitReport {
    const fit::Problem* problem = nullptr;
    const fit::Summary* summary = nullptr;
    std::string function;
    std::string dataName;
    fit::Resolution resolution = fit::Resolution::Fwhm;  // of dQ and dQPercent
    std::vector<DatasetFit> datasets;  // empty: the one measurement of dataName
    PosteriorReport posterior;         // summary null unless sampled
    std::vector<CurveSetup> setups;    // one per curve, in the order of datasets
};

// Function, data, for one curve its smearing and Q window, method, points,
// evaluations, seconds, chi^2/point and chi^2/(n - p), with which sigma to use when; a
// row per parameter with value, +-sigma (or "held", "derived", "at bound", "not
// determined"), the scaled sigma, the Hessian's when computed, and unit (and prior); an
// unweighted fit shows the scaled sigma only; the correlation matrix of the varied
// parameters; then χ²/point, smearing and Q window of each dataset and, after sampling,
// each varied parameter's posterior.
std::string fitReportText(const FitReport& report);

// The keys function, method, points, evaluations, seconds, chi2_per_point,
// reduced_chi2, stopped, message, threads, resolution, unweighted, parameters (every
// name -> value, sigma, varied, lower, upper, unit, prior ({normal: [mean, sd]}); for
// varied ones sigma_scaled, sigma_hessian when computed, at_bound, not_determined; null
// where there is none, sigma null when unweighted), varied_names and correlation (a
// list of lists in the order of varied_names); for one curve `smearing` (source: "data
// column", "constant", "relative" or "none"; value, the dQ in 1/Å or dQPercent in %, or
// null; resolution, "fwhm" or "sigma", the constant's convention or how the column was
// read; column, the file whose column smears, or null; text) and `q_window` (min, max,
// null where open; points inside; of, the curve's points); with datasets, the list
// `datasets` (label, data, points, chi2_per_point, smearing, q_window); after sampling, `median`,
// `interval68`, `interval95` (pairs lower, upper) and `autocorrelation_time` under
// each varied parameter, and `sampler` (walkers, steps, burn, thin, seed,
// acceptance_fraction, samples, warning).
std::string fitReportJson(const FitReport& report);

}  // namespace tessan::cli

#endif
