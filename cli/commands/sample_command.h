// `tessan-host sample FILE`: what a sample file compiles to, for one probe.
#ifndef TESSAN_CLI_COMMANDS_SAMPLE_COMMAND_H
#define TESSAN_CLI_COMMANDS_SAMPLE_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

int runSampleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
