// A Gaussian prior as a user gives it, checked in the same words on every route: the
// command line's --prior, fit descriptions and the Python module. Header-only, so that
// the file readers use it without the fitting library.
#ifndef TESSAN_FIT_PROBLEM_PRIOR_CHECK_H
#define TESSAN_FIT_PROBLEM_PRIOR_CHECK_H

#include <cmath>
#include <string>
#include <string_view>

#include "fit/problem/number_text.h"

namespace tessan::fit {

// Empty for a finite mean and a positive, finite sd; else "prior of NAME: ...".
inline std::string priorProblem(std::string_view name, double mean, double sd) {
    if (std::isfinite(mean) && std::isfinite(sd) && sd > 0) return "";
    return "prior of " + std::string(name) +
           ": a normal prior needs a finite mean and a standard deviation above 0, not " +
           numberText(mean) + ":" + numberText(sd);
}

}  // namespace tessan::fit

#endif
