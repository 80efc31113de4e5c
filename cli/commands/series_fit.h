// `tessan-host fit --series FILE...`: every file of a series read, each curve's series
// value found, one problem per curve built by the same model, and the fits run one by
// one (warm starts), at once (independent) or jointly with shared parameters; then the
// table, the report and the plot of the series.
//
// A curve's problem comes from a CurveModel: today the coefficient wave of --model with
// the command line's host side, Q window and --vary; a sample description is another
// CurveModel, and nothing else of the series changes.
#ifndef TESSAN_CLI_COMMANDS_SERIES_FIT_H
#define TESSAN_CLI_COMMANDS_SERIES_FIT_H

#include <functional>
#include <ostream>
#include <string>

#include "cli/commands/fit_options.h"
#include "cli/formats/data_file.h"
#include "fit/problem/problem.h"

namespace tessan::cli {

// Builds the problem of one curve from its data (read from `source`), with the varied
// parameters set; false with the reason, naming the file.
using CurveModel = std::function<bool(const MeasuredData& data, const std::string& source,
                                      fit::Problem* problem, std::string* error)>;

// The exit status: 0 every curve converged; 3 some curve was not fitted, failed or stopped
// early (the outputs are written and mark it); 2 bad usage, or with --strict a file that
// could not be read; 1 an output that could not be written.
int runSeriesFit(const FitOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
