// Numbers in the library's messages, in the shortest form that reads back to the same
// double: a bound typed as 5.99 is shown as 5.99, not 5.9900000000000002.
#ifndef TESSAN_FIT_PROBLEM_NUMBER_TEXT_H
#define TESSAN_FIT_PROBLEM_NUMBER_TEXT_H

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace tessan::fit {

inline std::string numberText(double value) {
    if (std::isnan(value)) return "nan";  // whatever its sign bit
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// YAML's spellings of the special values (.nan, .inf, -.inf, +.inf, in lower, title or
// upper case), which the YAML readers accept beside the command line's nan and inf, so
// that a bound typed either way is refused in the same words.
inline bool yamlSpecialNumber(std::string_view text, double* value) {
    for (std::string_view nan : {".nan", ".NaN", ".NAN"}) {
        if (text == nan) {
            *value = std::nan("");
            return true;
        }
    }
    const bool minus = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    for (std::string_view inf : {".inf", ".Inf", ".INF"}) {
        if (text == inf) {
            *value = minus ? -HUGE_VAL : HUGE_VAL;
            return true;
        }
    }
    return false;
}

}  // namespace tessan::fit

#endif
