// tessan-host fit: fits a film to measured reflectivity through the fitting library.
#ifndef TESSAN_CLI_COMMANDS_FIT_COMMAND_H
#define TESSAN_CLI_COMMANDS_FIT_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

int runFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
