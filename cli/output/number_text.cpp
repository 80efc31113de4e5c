/*
 * Reads numbers from whole tokens and writes doubles as text that reads back to the same value.
 * The readers refuse a token with anything left over and set *value only when they succeed.
 * Special spellings are handled first, so the character filter can refuse letters other than an
 * exponent's.
 */
#include "cli/output/number_text.h"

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

// Digits, sign, decimal point and exponent only: keeps out hexadecimal notation and the
// "infinity" and "nan(...)" spellings.
bool looksDecimal(std::string_view token) {
    for (char c : token) {
        if (!(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
    }
    return true;
}

}  // namespace

bool parseNumber(std::string_view token, double* value) {
    // An empty token must go here, since the sign checks below look at its first character.
    if (token.empty()) return false;
    if (equalsIgnoringCase(token, "nan")) {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (equalsIgnoringCase(token, "inf") || equalsIgnoringCase(token, "-inf")) {
        *value = token[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (!looksDecimal(token)) return false;
    // from_chars takes no plus sign.
    std::string_view digits = token;
    // One plus sign is dropped, so +1.5 reads as 1.5, while a lone + and +-1 are refused.
    if (digits[0] == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits[0] == '-' || digits[0] == '+') return false;
    }
    double parsed = 0.0;
    std::from_chars_result result =
        std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // Refuses trailing text: 1.5.2 stops at the second point and 1e stops before the e.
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
    // from_chars would take a minus sign, so the first character must be a digit; this refuses -0
    // too.
    if (token.empty() || token[0] < '0' || token[0] > '9') return false;
    int64_t parsed = 0;
    std::from_chars_result result = std::from_chars(token.data(), token.data() + token.size(), parsed);
    // A number above the int64_t range, such as 9223372036854775808, is refused rather than
    // clamped.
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
    char buffer[32];
    // Without a precision, to_chars gives the shortest text that reads back to the same double:
    // 0.1 stays 0.1. The longest such text has 24 characters, so the buffer is large enough.
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text->append(buffer, result.ptr);
}

std::string formatNumber(double value) {
    std::string text;
    appendNumber(value, &text);
    return text;
}

}  // namespace tessan::cli
