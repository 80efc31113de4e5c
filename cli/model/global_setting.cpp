/*
 * Splits a --set argument into a name and a number, and checks the V_gausspoints settings against
 * their allowed range.
 */
#include "cli/model/global_setting.h"

#include "cli/output/number_text.h"

namespace tessan::cli {

bool parseGlobalSetting(const std::string& text, GlobalSetting* global, std::string* error) {
    // The first '=' splits the text, so any later one falls into the value; an empty name is
    // refused.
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
    global->first = text.substr(0, equals);
    return true;
}

// Checks each setting of this name, not just the last, and returns the first problem found; an
// empty string means none.
std::string gaussPointsProblem(const std::vector<GlobalSetting>& globals) {
    for (const GlobalSetting& global : globals) {
        if (global.first != "V_gausspoints") continue;
        // The negated form also catches NaN, which a plain "< 1" would let through.
        if (!(global.second >= 1))
            return "--set V_gausspoints: the smearing needs at least 1 point per Q";
        if (global.second > kMaxGaussPoints) {
            return "--set V_gausspoints=" + formatNumber(global.second) + ": at most " +
                   formatNumber(kMaxGaussPoints) +
                   " points per Q (a rule's cost grows with the square of its order; 17 to 51 "
                   "are usual)";
        }
    }
    return "";
}

}  // namespace tessan::cli
