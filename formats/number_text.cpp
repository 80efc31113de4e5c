#include "formats/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tessan::cli {

namespace {

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

bool parseNumber(std::string_view token, double* value) {
    if (token.empty()) return false;
    // from_chars takes no plus sign.
    std::string_view digits = token;
    bool plus = digits[0] == '+';
    if (plus) digits.remove_prefix(1);
    size_t first = !plus && digits[0] == '-' ? 1 : 0;
    bool decimal = first < digits.size() &&
                   ((digits[first] >= '0' && digits[first] <= '9') || digits[first] == '.');
    if (!decimal) {
        // The spellings of the special values; a plus sign is for numbers only.
        if (equalsIgnoringCase(token, "nan")) {
            *value = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        if (equalsIgnoringCase(token, "inf") || equalsIgnoringCase(token, "-inf")) {
            *value = token[0] == '-' ? -HUGE_VAL : HUGE_VAL;
            return true;
        }
        return false;
    }
    // Starting with a digit or a point, from_chars reads decimal notation only (no
    // hexadecimal without being asked, no "inf" or "nan"); it must take the whole token.
    double parsed = 0.0;
    std::from_chars_result result =
        std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (result.ptr != digits.data() + digits.size()) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow and underflow: strtod's reading (±inf, 0 or the nearest subnormal).
        parsed = std::strtod(std::string(digits).c_str(), nullptr);
    } else if (result.ec != std::errc()) {
        return false;
    }
    *value = parsed;
    return true;
}

bool parseCount(std::string_view token, int64_t* value) {
    if (token.empty() || token[0] < '0' || token[0] > '9') return false;
    int64_t parsed = 0;
    std::from_chars_result result = std::from_chars(token.data(), token.data() + token.size(), parsed);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size()) return false;
    *value = parsed;
    return true;
}

void appendNumber(double value, std::string* text) {
    if (std::isnan(value)) {
        // Any NaN, whatever its sign bit, as the readers spell it.
        *text += "nan";
        return;
    }
    // Straight into the string's spare room: the longest shortest form is 24 characters.
    constexpr size_t kLongest = 24;
    size_t size = text->size();
    if (text->capacity() < size + kLongest) text->reserve(2 * (size + kLongest));
    text->resize(size + kLongest);
    char* start = text->data() + size;
    std::to_chars_result result = std::to_chars(start, start + kLongest, value);
    text->resize(size + static_cast<size_t>(result.ptr - start));
}

std::string formatNumber(double value) {
    std::string text;
    appendNumber(value, &text);
    return text;
}

}  // namespace tessan::cli
