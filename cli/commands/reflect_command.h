// `tessan-host reflect`: a model curve from a coefficient file (or a built-in example),
// compared with measured data when given, as a table and an SVG plot.
#ifndef TESSAN_CLI_COMMANDS_REFLECT_COMMAND_H
#define TESSAN_CLI_COMMANDS_REFLECT_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

// Runs the command with the arguments after "reflect"; returns the exit status.
int runReflectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
