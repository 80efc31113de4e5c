// The settings that take one word of a short list (the method, how a resolution is
// meant, the objective, the uncertainty), and two settings that exclude each other, in
// one wording for every front end: the command line, fit descriptions and the Python
// module each pass the setting's name as they spell it (--method, method), and the rest
// of the message is the same everywhere. Header-only, so that the file readers use it
// without the fitting library.
#ifndef TESSAN_FIT_PROBLEM_CHOICE_CHECK_H
#define TESSAN_FIT_PROBLEM_CHOICE_CHECK_H

#include <string>
#include <string_view>
#include <vector>

namespace tessan::fit {

// The words each setting takes.
inline const std::vector<std::string>& methodChoices() {
    static const std::vector<std::string> words = {"lm", "de", "global", "mcmc"};
    return words;
}
inline const std::vector<std::string>& resolutionChoices() {
    static const std::vector<std::string> words = {"fwhm", "sigma"};
    return words;
}
inline const std::vector<std::string>& objectiveChoices() {
    static const std::vector<std::string> words = {"chi2", "log"};
    return words;
}
inline const std::vector<std::string>& uncertaintyChoices() {
    static const std::vector<std::string> words = {"gauss-newton", "hessian"};
    return words;
}

// "fwhm or sigma", "lm, de, global or mcmc".
inline std::string spokenList(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

// Empty when `typed` is one of `choices`, else "NAME is A, B or C, not 'TYPED'".
inline std::string choiceProblem(std::string_view name, const std::vector<std::string>& choices,
                                 std::string_view typed) {
    for (const std::string& choice : choices)
        if (typed == choice) return "";
    return std::string(name) + " is " + spokenList(choices) + ", not '" + std::string(typed) + "'";
}

// Two settings that say the same thing two ways (dq and dq-percent, model and sample):
// "give either FIRST or SECOND, not both".
inline std::string bothGiven(std::string_view first, std::string_view second) {
    return "give either " + std::string(first) + " or " + std::string(second) + ", not both";
}

}  // namespace tessan::fit

#endif
