// The least-squares methods of tessan-host fit, `lm`, `de` and `global`, run on an
// evaluator with the options the user gave: the one place that turns the command's
// options into a method's, for single-dataset fits, fit descriptions and series alike.
#ifndef TESSAN_CLI_COMMANDS_LEAST_SQUARES_H
#define TESSAN_CLI_COMMANDS_LEAST_SQUARES_H

#include <string>
#include <vector>

#include "cli/commands/fit_options.h"
#include "fit/evaluation/evaluator.h"
#include "fit/methods/progress.h"
#include "fit/results/summary.h"

namespace tessan::cli {

// False with the method's own reason when its options cannot be used on `varied`
// parameters (a limit of evaluations below one population, say): checked before any
// work, so that the fit is refused as bad input instead of run.
bool checkLeastSquares(const FitOptions& options, size_t varied, std::string* why);

// Differential evolution (then a Levenberg-Marquardt polish) for --method de, the
// fringe-placed global search for --method global, else Levenberg-Marquardt from the
// model's values, or from `start` (the varied values, as a series' warm start gives
// them; the searches cover the bounds whatever the start); at most --max-evaluations
// (100 000). With --uncertainty hessian, then sigma from the full Hessian of chi^2.
fit::Summary fitLeastSquares(const FitOptions& options, const fit::Evaluator& evaluator,
                             const fit::ProgressCallback& progress,
                             const std::vector<double>& start = {});

}  // namespace tessan::cli

#endif
