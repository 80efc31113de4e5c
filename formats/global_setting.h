// "--set NAME=VALUE": a global numeric variable of the host, as the plug-in reads them.
#ifndef TESSAN_FORMATS_GLOBAL_SETTING_H
#define TESSAN_FORMATS_GLOBAL_SETTING_H

#include <string>
#include <utility>
#include <vector>

namespace tessan::cli {

using GlobalSetting = std::pair<std::string, double>;

// On bad text returns false with "--set needs NAME=VALUE, not 'TEXT'" or
// "--set TEXT: not a number: 'VALUE'" in *error.
bool parseGlobalSetting(const std::string& text, GlobalSetting* global, std::string* error);

// The most points per Q the command line lets the resolution smearing use. Building a
// rule costs the square of its order, so 10⁶ would run for tens of minutes; the
// plug-in itself takes whatever a host passes.
constexpr double kMaxGaussPoints = 1024;

// What is wrong with a --set V_gausspoints (fewer than 1 point, a fraction of one, more
// than kMaxGaussPoints), empty when nothing is. `origin` names where the setting was
// given, at the start of the message.
std::string gaussPointsProblem(const std::vector<GlobalSetting>& globals, const char* origin = "--set");

// Why the plug-in cannot use these globals: a name it does not read, a Vmullayers,
// Vappendlayer or Vmulrep that is not a whole number, or what gaussPointsProblem says;
// empty when it can.
std::string globalsProblem(const std::vector<GlobalSetting>& globals, const char* origin = "--set");

}  // namespace tessan::cli

#endif
