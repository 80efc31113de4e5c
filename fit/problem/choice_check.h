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

// The methods that use each setting of a method: the seed of the random draws, the
// population of an evolution, de's generation limit and the sampler's sizes.
inline const std::vector<std::string>& seedMethods() {
    static const std::vector<std::string> words = {"de", "global", "mcmc"};
    return words;
}
inline const std::vector<std::string>& populationMethods() {
    static const std::vector<std::string> words = {"de", "global"};
    return words;
}
inline const std::vector<std::string>& generationMethods() {
    static const std::vector<std::string> words = {"de"};
    return words;
}
inline const std::vector<std::string>& samplerMethods() {
    static const std::vector<std::string> words = {"mcmc"};
    return words;
}

// Whether `method` is one of `methods`.
inline bool usedBy(const std::vector<std::string>& methods, std::string_view method) {
    for (const std::string& m : methods)
        if (m == method) return true;
    return false;
}

// "fwhm or sigma", "lm, de, global or mcmc"; "a, b and c" with "and".
inline std::string spokenList(const std::vector<std::string>& words, std::string_view conjunction = "or") {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " " + std::string(conjunction) + " " : ", ") + words[i];
    return text;
}

// Settings given to a method that does not use them: "NAME belongs to METHOD A or B",
// "NAME1, NAME2 and NAME3 belong to METHOD A", the names and METHOD spelled as the front
// end spells them (--seed and --method, seed and method).
inline std::string settingOfOtherMethods(const std::vector<std::string>& names, std::string_view method,
                                         const std::vector<std::string>& methods) {
    return spokenList(names, "and") + (names.size() == 1 ? " belongs to " : " belong to ") + std::string(method) +
           " " + spokenList(methods);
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
