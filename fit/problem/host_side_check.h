// The host-side settings as a user gives them (a Q offset, a constant or relative
// resolution), checked the same way on every route: the command line's options, fit
// descriptions, model files' host comments and the Python module. The plug-in takes
// |dQ| of a resolution wave handed to it, so a negative width typed by a user would be
// smeared as a positive one without a word, and a NaN would switch the smearing off.
// Each front end passes the setting's name as it spells it (--dq, dq-percent,
// dq_percent); the rest of the message is the same everywhere. Header-only, so that the
// file readers use it without the fitting library.
#ifndef TESSAN_FIT_PROBLEM_HOST_SIDE_CHECK_H
#define TESSAN_FIT_PROBLEM_HOST_SIDE_CHECK_H

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "fit/problem/number_text.h"

namespace tessan::fit {

// A resolution width (dQ in 1/Å, or dQPercent in %): finite and 0 or more (0 does not
// smear). Empty when it is one, else "NAME must be a finite width of 0 or more, not V".
inline std::string resolutionProblem(std::string_view name, double value) {
    if (std::isfinite(value) && value >= 0) return "";
    return std::string(name) + " must be a finite width of 0 or more, not " + numberText(value);
}

// A Q offset (1/Å): any finite number. Empty when it is one, else
// "NAME must be a finite number, not V".
inline std::string qOffsetProblem(std::string_view name, double value) {
    if (std::isfinite(value)) return "";
    return std::string(name) + " must be a finite number, not " + numberText(value);
}

// A limit of the Q window (1/Å) as given: a finite number (a limit not given is no
// limit). Empty when it is one, else "NAME must be a finite number, not V".
inline std::string qLimitProblem(std::string_view name, double value) { return qOffsetProblem(name, value); }

// A length of an angle scan's footprint (mm, beamWidth, sampleLength): finite and above
// 0. Empty when it is one, else "NAME must be a positive number of mm, not V".
inline std::string lengthProblem(std::string_view name, double value) {
    if (std::isfinite(value) && value > 0) return "";
    return std::string(name) + " must be a positive number of mm, not " + numberText(value);
}

// The names of the three settings as one front end spells them.
struct HostSideSpelling {
    std::string_view qOffset, dQ, dQPercent;
};

// The first problem of the settings given (an absent one is not checked), empty when
// there is none.
inline std::string hostSideProblem(const std::optional<double>& qOffset,
                                   const std::optional<double>& dQ,
                                   const std::optional<double>& dQPercent,
                                   const HostSideSpelling& names) {
    if (qOffset) {
        if (std::string why = qOffsetProblem(names.qOffset, *qOffset); !why.empty()) return why;
    }
    if (dQ) {
        if (std::string why = resolutionProblem(names.dQ, *dQ); !why.empty()) return why;
    }
    return dQPercent ? resolutionProblem(names.dQPercent, *dQPercent) : "";
}

}  // namespace tessan::fit

#endif
