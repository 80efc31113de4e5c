// `tessan-host functions`: the plug-in's functions as its declarations list them.
#ifndef TESSAN_CLI_COMMANDS_FUNCTIONS_COMMAND_H
#define TESSAN_CLI_COMMANDS_FUNCTIONS_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

int runFunctionsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
