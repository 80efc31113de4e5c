// How every command reports bad usage.
#ifndef TESSAN_CLI_COMMANDS_MISUSE_H
#define TESSAN_CLI_COMMANDS_MISUSE_H

#include <ostream>
#include <string>

namespace tessan::cli {

// "tessan-host COMMAND: why" and "Try 'tessan-host COMMAND --help'." on `err`;
// returns kExitUsage.
int reportMisuse(std::ostream& err, const std::string& command, const std::string& why);

}  // namespace tessan::cli

#endif
