#include "cli/commands/least_squares.h"

#include <cstdint>

#include "fit/methods/differential_evolution.h"
#include "fit/methods/levenberg_marquardt.h"

namespace tessan::cli {

fit::Summary fitLeastSquares(const FitOptions& options, const fit::Evaluator& evaluator,
                             const fit::ProgressCallback& progress,
                             const std::vector<double>& start) {
    const int64_t limit = options.maxEvaluations.value_or(100000);
    if (options.method == "de") {
        fit::DifferentialEvolutionOptions de;
        de.seed = static_cast<uint64_t>(options.seed.value_or(1));
        de.population = static_cast<int>(options.population.value_or(0));
        de.maxEvaluations = limit;
        de.progress = progress;
        return fit::fitDifferentialEvolution(evaluator, de);
    }
    fit::LevenbergMarquardtOptions lm;
    lm.maxEvaluations = limit;
    lm.start = start;
    lm.progress = progress;
    return fit::fitLevenbergMarquardt(evaluator, lm);
}

}  // namespace tessan::cli
