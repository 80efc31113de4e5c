/*
 * Turns NAME=VALUE texts into name and number pairs and checks whether the plug-in can use them.
 * Parsing looks only at the form, so an unknown name or an odd value passes it; the checks work on
 * the whole list afterwards and return the first problem as a message, or an empty string. The
 * origin given to the checks begins each message, so settings from different places can share
 * them.
 */
#include "formats/global_setting.h"

#include <cmath>

#include "formats/number_text.h"

namespace tessan::cli {

namespace {

// The globals the plug-in reads; anything else is a typing error.
const char* const kKnownGlobals[] = {"Vmullayers", "Vappendlayer", "Vmulrep", "V_gausspoints"};

}  // namespace


// Splits at the first '=', so "Vmulrep=3" gives the name "Vmulrep" and the value 3. An '=' in
// front means there is no name and is refused like a missing one.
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
    // The name is stored only once the value has parsed, so a failed call leaves global->first as
    // it was.
    global->first = text.substr(0, equals);
    return true;
}

// Settings of other names are passed over, and a name given twice is checked both times.
std::string gaussPointsProblem(const std::vector<GlobalSetting>& globals, const char* origin) {
    for (const GlobalSetting& global : globals) {
        if (global.first != "V_gausspoints") continue;
        // Written as a negated >= so that NaN, for which every comparison is false, is refused
        // here as well.
        if (!(global.second >= 1))
            return std::string(origin) + " V_gausspoints: the smearing needs at least 1 point per Q";
        // The plug-in would drop the fraction without a word.
        if (global.second != std::floor(global.second))
            return std::string(origin) + " V_gausspoints=" + formatNumber(global.second) +
                   ": the smearing takes a whole number of points per Q";
        // Infinity equals its own floor and gets through the whole-number test, so this limit is
        // what stops it. 1024 itself is allowed.
        if (global.second > kMaxGaussPoints) {
            return std::string(origin) + " V_gausspoints=" + formatNumber(global.second) + ": at most " +
                   formatNumber(kMaxGaussPoints) +
                   " points per Q (a rule's cost grows with the square of its order; 17 to 51 "
                   "are usual)";
        }
    }
    return "";
}

std::string globalsProblem(const std::vector<GlobalSetting>& globals, const char* origin) {
    for (const GlobalSetting& global : globals) {
        bool known = false;
        // The match is exact, including case. The message below spells out the same names, so a
        // change to kKnownGlobals must be made there too.
        for (const char* name : kKnownGlobals) known = known || global.first == name;
        if (!known) {
            return std::string(origin) + " " + global.first + ": the plug-in reads no global '" + global.first +
                   "'; it reads Vmullayers, Vappendlayer, Vmulrep and V_gausspoints";
        }
        // Layer counts, a layer's place and copies: the plug-in drops a fraction.
        if (global.first != "V_gausspoints" && !(std::isfinite(global.second) && global.second == std::floor(global.second)))
            return std::string(origin) + " " + global.first + "=" + formatNumber(global.second) +
                   ": the plug-in reads " + global.first + " as a whole number";
    }
    // Runs last, so an unknown name or a fractional layer setting is reported first, even if it
    // comes later in the list.
    return gaussPointsProblem(globals, origin);
}

}  // namespace tessan::cli
