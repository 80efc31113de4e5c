// The command line of `tessan-host sld`.
#ifndef TESSAN_CLI_COMMANDS_SLD_OPTIONS_H
#define TESSAN_CLI_COMMANDS_SLD_OPTIONS_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sample/materials/sld_request.h"

namespace tessan::cli {

// Parses the arguments after "sld" into the request every front end makes. Empty when
// the command should run; else the exit status, after the help or the misuse was printed.
std::optional<int> parseSldOptions(const std::vector<std::string>& args,
                                   sample::SldRequest* request, std::ostream& out,
                                   std::ostream& err);

}  // namespace tessan::cli

#endif
