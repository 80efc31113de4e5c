#include "cli/output/number_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tessan::cli {

namespace {

std::string lowercase(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Digits, sign, decimal point and exponent only: keeps out strtod's hexadecimal
// notation, "infinity" and "nan(...)" spellings.
bool looksDecimal(const std::string& token) {
    for (char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' &&
            c != 'e' && c != 'E') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool parseNumber(const std::string& token, double* value) {
    std::string lower = lowercase(token);
    if (lower == "nan") {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (lower == "inf" || lower == "-inf") {
        *value = lower[0] == '-' ? -INFINITY : INFINITY;
        return true;
    }
    if (token.empty() || !looksDecimal(token)) return false;
    char* end = nullptr;
    double parsed = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size()) return false;
    *value = parsed;
    return true;
}

bool parseCount(const std::string& token, int64_t* value) {
    if (token.empty()) return false;
    for (char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    errno = 0;
    long long parsed = std::strtoll(token.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    *value = parsed;
    return true;
}

std::string formatNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace tessan::cli
