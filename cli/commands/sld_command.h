// `tessan-host sld`: the SLD of a material from its formula and density.
#ifndef TESSAN_CLI_COMMANDS_SLD_COMMAND_H
#define TESSAN_CLI_COMMANDS_SLD_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

int runSldCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
