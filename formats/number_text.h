// Numbers as text, the one place that reads and writes them: in wave and data files,
// on the command line, in tables.
#ifndef TESSAN_FORMATS_NUMBER_TEXT_H
#define TESSAN_FORMATS_NUMBER_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tessan::cli {

// A whole token as a double, correctly rounded: decimal notation with an optional sign,
// or nan, inf, -inf in any letter case. Values beyond the double range read as ±inf or
// 0 as strtod reads them.
bool parseNumber(std::string_view token, double* value);
// A whole token as a non-negative decimal integer.
bool parseCount(std::string_view token, int64_t* value);

// The shortest text that reads back to the same double: 0.0121874204 stays as typed,
// 1e-07, inf, -inf, nan.
std::string formatNumber(double value);
// The same, appended.
void appendNumber(double value, std::string* text);

}  // namespace tessan::cli

#endif
