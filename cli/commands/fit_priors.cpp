/*
 * Hands each --prior to the fitting problem in order, stopping at the first refusal.
 */
#include "cli/commands/fit_priors.h"

namespace tessan::cli {

bool applyPriorOptions(const std::vector<PriorOption>& priors, fit::Problem* problem,
                       std::string* error) {
    for (const PriorOption& prior : priors) {
        std::string why;
        // Priors set before a refused one are not taken back here.
        if (!problem->setPrior(prior.name, prior.mean, prior.sd, &why)) {
            *error = "--prior " + why;
            return false;
        }
    }
    return true;
}

}  // namespace tessan::cli
