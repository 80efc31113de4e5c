// The fit command through the fitting module, which holds the fitting library with
// Ceres and the fit description's yaml-cpp, so that only `tessan-host fit` loads them.
#ifndef TESSAN_CLI_MODULES_FIT_MODULE_H
#define TESSAN_CLI_MODULES_FIT_MODULE_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

// runFitCommand (cli/commands/fit_command.h) in the fitting module, loaded here; exit
// status 1 with the reason when the module cannot be loaded.
int runFitCommandInModule(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);

}  // namespace tessan::cli

#endif
