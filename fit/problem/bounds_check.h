// The bounds of a varied parameter as a user gives them, checked in the same words on
// every route: the command line's --vary, fit descriptions (with their line), a
// sample's vary ranges and the Python module. Header-only, so that the file readers
// use it without the fitting library.
#ifndef TESSAN_FIT_PROBLEM_BOUNDS_CHECK_H
#define TESSAN_FIT_PROBLEM_BOUNDS_CHECK_H

#include <cmath>
#include <string>
#include <string_view>

#include "fit/problem/number_text.h"

namespace tessan::fit {

// The widest bounds a varied parameter may have, upper - lower, in its own unit. Up to
// this a fit behaves the same however wide the bounds (its steps follow the value);
// wider ones, near the largest double, leave no room to compute with.
constexpr double kWidestBounds = 1e300;

// Empty for finite bounds lower < upper at most kWidestBounds apart; else
// "NAME: bounds must be finite numbers, not LO:HI", "NAME: the lower bound LO must be
// below the upper bound HI" or "NAME: the bounds may be at most 1e+300 apart, not LO:HI".
inline std::string boundsProblem(std::string_view name, double lower, double upper) {
    const std::string pair = numberText(lower) + ":" + numberText(upper);
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return std::string(name) + ": bounds must be finite numbers, not " + pair;
    if (!(lower < upper))
        return std::string(name) + ": the lower bound " + numberText(lower) + " must be below the upper bound " +
               numberText(upper);
    if (!(upper - lower <= kWidestBounds))
        return std::string(name) + ": the bounds may be at most " + numberText(kWidestBounds) + " apart, not " + pair;
    return "";
}

// Empty for a start inside [lower, upper]; else "NAME: the start V lies outside its
// bounds LO:HI".
inline std::string startProblem(std::string_view name, double value, double lower, double upper) {
    if (value >= lower && value <= upper) return "";
    return std::string(name) + ": the start " + numberText(value) + " lies outside its bounds " + numberText(lower) +
           ":" + numberText(upper);
}

}  // namespace tessan::fit

#endif
