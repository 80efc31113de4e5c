// The least-squares methods of tessan-host fit, `lm` and `de`, run on an evaluator with
// the options the user gave: the one place that turns the command's options into a
// method's, for single-dataset fits and fit descriptions alike.
#ifndef TESSAN_CLI_COMMANDS_LEAST_SQUARES_H
#define TESSAN_CLI_COMMANDS_LEAST_SQUARES_H

#include <vector>

#include "cli/commands/fit_options.h"
#include "fit/evaluation/evaluator.h"
#include "fit/methods/progress.h"
#include "fit/results/summary.h"

namespace tessan::cli {

// Differential evolution (then a Levenberg-Marquardt polish) for --method de, else
// Levenberg-Marquardt from the model's values, or from `start` (the varied values, as a
// series' warm start gives them; differential evolution searches the bounds whatever
// the start); at most --max-evaluations (100 000).
fit::Summary fitLeastSquares(const FitOptions& options, const fit::Evaluator& evaluator,
                             const fit::ProgressCallback& progress,
                             const std::vector<double>& start = {});

}  // namespace tessan::cli

#endif
