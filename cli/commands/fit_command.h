// tessan-host fit: fits a film to measured reflectivity through the fitting library.
#ifndef TESSAN_CLI_COMMANDS_FIT_COMMAND_H
#define TESSAN_CLI_COMMANDS_FIT_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

#include "fit/methods/progress.h"

namespace tessan::cli {

int runFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same command with `watch` receiving the fit's progress in place of the printer on
// `err` and Ctrl-C; it may ask the fit to stop. How a front end other than the terminal
// runs the very same fit.
int runWatchedFit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const fit::ProgressCallback& watch);

}  // namespace tessan::cli

#endif
