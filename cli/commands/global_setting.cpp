/*
 * Splits the text of a --set option at its first '=' into a name and a number, refusing an empty
 * name or a value that does not parse.
 */
#include "cli/commands/global_setting.h"

#include "cli/output/number_text.h"

namespace tessan::cli {

bool parseGlobalSetting(const std::string& text, GlobalSetting* global, std::string* error) {
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        *error = "--set needs NAME=VALUE, not '" + text + "'";
        return false;
    }
    std::string value = text.substr(equals + 1);
    if (!parseNumber(value, &global->second)) {
        *error = "--set " + text + ": not a number: '" + value + "'";
        return false;
    }
    // Reached once the value has parsed, so a refused text leaves the name as it was.
    global->first = text.substr(0, equals);
    return true;
}

}  // namespace tessan::cli
