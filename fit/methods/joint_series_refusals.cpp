/*
 * Builds the refusal texts by joining the caller's spelling of each setting to fixed wording; no
 * combination is tested here, so the caller decides when a refusal applies and what to do with the
 * text.
 */
#include "fit/methods/joint_series_refusals.h"

namespace tessan::fit {

std::string jointWithSeparateFits(const std::string& shared, const std::string& separate) {
    return shared + " fits the series as one problem from the model's values; separate fits take " + separate;
}

std::string jointByOtherMethod(const std::string& shared, const std::string& method) {
    return shared + " fits the series as one problem by lm; give no " + method;
}

std::string jointSharedPrior(const std::string& prior) {
    return prior + ": a shared parameter's prior would count once per curve; give it none, or fit it "
                   "per curve";
}

}  // namespace tessan::fit
