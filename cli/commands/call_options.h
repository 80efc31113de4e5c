// The command line of `tessan-host call`.
#ifndef TESSAN_CLI_COMMANDS_CALL_OPTIONS_H
#define TESSAN_CLI_COMMANDS_CALL_OPTIONS_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/global_setting.h"

namespace tessan::cli {

struct CallOptions {
    std::string function;
    std::string coefFile;
    std::optional<double> q;  // Å⁻¹, for a point function
    std::string xFile;        // the Q wave of an all-at-once function
    std::optional<int64_t> points;  // output length; default: the Q wave's
    std::string yFile;              // initial output contents
    bool yComplex = false;
    std::vector<GlobalSetting> globals;  // --set, in the order given
    std::string pluginPath;              // empty: the module that came with the program
};

// Parses the arguments after "call". Empty when the command should run with *options;
// else the exit status, after the help or the misuse was printed. Whether --q or --x is
// needed depends on the function's declaration and is checked once the plug-in is loaded.
std::optional<int> parseCallOptions(const std::vector<std::string>& args, CallOptions* options,
                                    std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
