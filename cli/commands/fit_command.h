// tessan-host fit: fits a film to measured reflectivity through the fitting library.
#ifndef TESSAN_CLI_COMMANDS_FIT_COMMAND_H
#define TESSAN_CLI_COMMANDS_FIT_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

// Exit status 3: the fit stopped before it converged (evaluation limit, Ctrl-C); the
// outputs are written and say so.
constexpr int kExitStoppedEarly = 3;

int runFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
