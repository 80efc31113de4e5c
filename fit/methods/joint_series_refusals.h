// What a joint fit of a series (parameters shared by every curve) cannot be combined
// with, in one wording for every front end: the command line, a fit description's
// `series:` and tessan.fit_series each pass their own spelling of the settings
// ("--shared", "shared"), so that they refuse the same thing in the same words.
#ifndef TESSAN_FIT_METHODS_JOINT_SERIES_REFUSALS_H
#define TESSAN_FIT_METHODS_JOINT_SERIES_REFUSALS_H

#include <string>

namespace tessan::fit {

// "SHARED fits the series as one problem from the model's values; separate fits take
// SEPARATE": a start or a map of separate fits asked for with shared parameters.
std::string jointWithSeparateFits(const std::string& shared, const std::string& separate);

// "SHARED fits the series as one problem by lm; give no METHOD".
std::string jointByOtherMethod(const std::string& shared, const std::string& method);

// "PRIOR: a shared parameter's prior would count once per curve; give it none, or fit
// it per curve", PRIOR naming the prior as the front end spells it.
std::string jointSharedPrior(const std::string& prior);

}  // namespace tessan::fit

#endif
