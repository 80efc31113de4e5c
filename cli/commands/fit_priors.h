// The command line's --prior options put on a fitting problem, after the problem's own
// (a fit description's priors come first; a --prior of the same name replaces one).
#ifndef TESSAN_CLI_COMMANDS_FIT_PRIORS_H
#define TESSAN_CLI_COMMANDS_FIT_PRIORS_H

#include <string>
#include <vector>

#include "cli/commands/fit_options.h"
#include "fit/problem/problem.h"

namespace tessan::cli {

// False with "--prior why" for an unknown name or a prior fit::priorProblem refuses.
bool applyPriorOptions(const std::vector<PriorOption>& priors, fit::Problem* problem,
                       std::string* error);

}  // namespace tessan::cli

#endif
