// The command line of `tessan-host call`.
#ifndef TESSAN_CLI_COMMANDS_CALL_OPTIONS_H
#define TESSAN_CLI_COMMANDS_CALL_OPTIONS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessan::cli {

struct CallOptions {
    bool help = false;
    std::string function;
    std::string coefFile;
    bool hasQ = false;
    double q = 0.0;     // Å⁻¹, for a point function
    std::string xFile;  // the Q wave of an all-at-once function
    bool hasPoints = false;
    int64_t points = 0;  // output length; default: the Q wave's
    std::string yFile;   // initial output contents
    bool yComplex = false;
    std::vector<std::pair<std::string, double>> globals;  // --set, in the order given
    std::string pluginPath;                               // empty: the module beside the program
};

// Parses the arguments after "call". Whether --q or --x is needed depends on the
// function's declaration and is checked once the plug-in is loaded.
bool parseCallOptions(const std::vector<std::string>& args, CallOptions* options,
                      std::string* error);

}  // namespace tessan::cli

#endif
