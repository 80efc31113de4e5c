// Numbers in the library's messages, in the shortest form that reads back to the same
// double: a bound typed as 5.99 is shown as 5.99, not 5.9900000000000002.
#ifndef TESSAN_FIT_PROBLEM_NUMBER_TEXT_H
#define TESSAN_FIT_PROBLEM_NUMBER_TEXT_H

#include <charconv>
#include <cmath>
#include <string>

namespace tessan::fit {

inline std::string numberText(double value) {
    if (std::isnan(value)) return "nan";  // whatever its sign bit
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace tessan::fit

#endif
