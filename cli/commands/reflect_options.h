// The command line of `tessan-host reflect`.
#ifndef TESSAN_CLI_COMMANDS_REFLECT_OPTIONS_H
#define TESSAN_CLI_COMMANDS_REFLECT_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "cli/formats/data_file.h"
#include "cli/commands/global_setting.h"
#include "cli/model/q_grid.h"

namespace tessan::cli {

struct ReflectOptions {
    bool help = false;
    std::string function = "TessanAll";
    std::string modelFile;  // empty: the built-in example for the function's layout
    std::string dataFile;
    bool hasQRange = false;
    QRange qRange;  // the default range unless --q-range is given
    std::optional<ResolutionKind> resolution;
    std::vector<GlobalSetting> globals;  // --set, in the order given
    std::string outputFile;              // empty: the table goes to standard output
    std::string plotFile;
    bool rq4 = false;
    std::string pluginPath;  // empty: the module beside the program
};

// Parses the arguments after "reflect"; on misuse returns false with the reason.
bool parseReflectOptions(const std::vector<std::string>& args, ReflectOptions* options,
                         std::string* error);

}  // namespace tessan::cli

#endif
