// Lines of numbers as users keep them in wave and data files: numbers separated by
// white space or commas, '#' starting a comment that runs to the end of the line.
#ifndef TESSAN_FORMATS_NUMBER_ROWS_H
#define TESSAN_FORMATS_NUMBER_ROWS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::cli {

struct NumberRow {
    int line = 0;  // 1-based line in the source
    std::vector<double> values;
};

// The numbers of one line, comment removed. On a bad token returns false with
// "SOURCE:LINE: not a number: 'token'" in *error.
bool parseNumberLine(const std::string& line, const std::string& sourceName, int lineNumber,
                     std::vector<double>* values, std::string* error);
// The same, appended to *values (which keeps what it held on an error).
bool appendNumberLine(std::string_view line, const std::string& sourceName, int lineNumber,
                      std::vector<double>* values, std::string* error);
// How many tokens the line holds, numbers or not: what appendNumberLine would append.
size_t countNumberLine(std::string_view line);
// Every line that holds at least one number, in order.
bool parseNumberRows(const std::string& text, const std::string& sourceName,
                     std::vector<NumberRow>* rows, std::string* error);
// Every number of the text in order, lines run together (wave files).
bool parseNumberList(const std::string& text, const std::string& sourceName,
                     std::vector<double>* values, std::string* error);

}  // namespace tessan::cli

#endif
