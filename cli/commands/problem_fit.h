// `tessan-host fit` for a fit description of several measurements (--problem) and for
// posterior sampling (--method mcmc): one problem built from the description or the
// flags, solved jointly, reported per measurement.
#ifndef TESSAN_CLI_COMMANDS_PROBLEM_FIT_H
#define TESSAN_CLI_COMMANDS_PROBLEM_FIT_H

#include <ostream>

#include "cli/commands/fit_options.h"
#include "fit/methods/progress.h"

namespace tessan::cli {

// The exit status, as runFitCommand's; `watch` as runFitCommand's.
int runProblemFit(const FitOptions& options, std::ostream& out, std::ostream& err,
                  const fit::ProgressCallback& watch = {});

}  // namespace tessan::cli

#endif
