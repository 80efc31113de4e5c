// Numbers as users type them in wave files and on the command line.
#ifndef TESSAN_CLI_OUTPUT_NUMBER_TEXT_H
#define TESSAN_CLI_OUTPUT_NUMBER_TEXT_H

#include <cstdint>
#include <string>

namespace tessan::cli {

// A whole token as a double: decimal notation, or nan, inf, -inf in any letter case.
bool parseNumber(const std::string& token, double* value);
// A whole token as a non-negative decimal integer.
bool parseCount(const std::string& token, int64_t* value);
// %.17g: enough digits to read back the same double.
std::string formatNumber(double value);

}  // namespace tessan::cli

#endif
