// `tessan-host call`: one raw call of a plug-in function through the stand-in host.
#ifndef TESSAN_CLI_COMMANDS_CALL_COMMAND_H
#define TESSAN_CLI_COMMANDS_CALL_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

// Runs the command with the arguments after "call"; returns the exit status.
int runCallCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
