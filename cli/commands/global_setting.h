// "--set NAME=VALUE": a global numeric variable of the host, as the plug-in reads them.
#ifndef TESSAN_CLI_COMMANDS_GLOBAL_SETTING_H
#define TESSAN_CLI_COMMANDS_GLOBAL_SETTING_H

#include <string>
#include <utility>

namespace tessan::cli {

using GlobalSetting = std::pair<std::string, double>;

// On bad text returns false with "--set needs NAME=VALUE, not 'TEXT'" or
// "--set TEXT: not a number: 'VALUE'" in *error.
bool parseGlobalSetting(const std::string& text, GlobalSetting* global, std::string* error);

}  // namespace tessan::cli

#endif
