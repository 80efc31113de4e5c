// A fit description with `series:` run as `tessan-host fit --series` runs: its model or
// sample (with its probe), function, globals, parameters and series become the command's
// options, and the command line adds the method, its counts and the outputs.
#ifndef TESSAN_CLI_COMMANDS_DESCRIBED_SERIES_H
#define TESSAN_CLI_COMMANDS_DESCRIBED_SERIES_H

#include <optional>
#include <ostream>

#include "cli/commands/fit_options.h"

namespace tessan::cli {

// The exit status of the series, or empty when --problem names a description without a
// series (or one that cannot be read, which the description's own fit then reports).
std::optional<int> runDescribedSeries(const FitOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
