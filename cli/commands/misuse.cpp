/*
 * Writes the complaint with a pointer to --help and returns the usage status for the caller to
 * return.
 */
#include "cli/commands/misuse.h"

#include "cli/commands/exit_codes.h"

namespace tessan::cli {

int reportMisuse(std::ostream& err, const std::string& command, const std::string& why) {
    err << "tessan-host " << command << ": " << why << "\nTry 'tessan-host " << command
        << " --help'.\n";
    return kExitUsage;
}

}  // namespace tessan::cli
