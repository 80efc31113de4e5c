// `tessan-host fit --series FILE...`: the curves read (cli/commands/series_curves.h), the
// fits run one by one (warm starts), at once (independent) or jointly with shared
// parameters, then the table, the report and the plot of the series.
#ifndef TESSAN_CLI_COMMANDS_SERIES_FIT_H
#define TESSAN_CLI_COMMANDS_SERIES_FIT_H

#include <ostream>

#include "cli/commands/fit_options.h"

namespace tessan::cli {

// The exit status: 0 every curve converged; 3 some curve was not fitted, failed or stopped
// early (the outputs are written and mark it); 2 bad usage, or with --strict a file that
// could not be read; 1 an output that could not be written.
int runSeriesFit(const FitOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
