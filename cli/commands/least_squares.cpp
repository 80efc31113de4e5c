#include "cli/commands/least_squares.h"

#include <cstdint>

#include "fit/methods/differential_evolution.h"
#include "fit/methods/global_search.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/results/hessian_uncertainty.h"

namespace tessan::cli {

namespace {

fit::Summary fitByMethod(const FitOptions& options, const fit::Evaluator& evaluator,
                         const fit::ProgressCallback& progress) {
    const int64_t limit = options.maxEvaluations.value_or(100000);
    if (options.method == "global") {
        fit::GlobalSearchOptions global;
        global.seed = static_cast<uint64_t>(options.seed.value_or(1));
        global.population = static_cast<int>(options.population.value_or(0));
        global.maxEvaluations = limit;
        global.progress = progress;
        return fit::fitGlobalSearch(evaluator, global);
    }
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
    lm.progress = progress;
    return fit::fitLevenbergMarquardt(evaluator, lm);
}

}  // namespace

fit::Summary fitLeastSquares(const FitOptions& options, const fit::Evaluator& evaluator,
                             const fit::ProgressCallback& progress) {
    fit::Summary summary = fitByMethod(options, evaluator, progress);
    if (options.uncertainty != "hessian" || summary.sigma.size() != evaluator.variedCount())
        return summary;
    const int64_t before = evaluator.evaluations();
    const fit::Evaluation outcome = fit::fillHessianUncertainties(evaluator, &summary);
    summary.evaluations += evaluator.evaluations() - before;
    if (outcome.status == fit::Evaluation::Status::PluginFailed) {
        summary.stop = fit::StopReason::Failed;
        summary.pluginCode = outcome.code;
        summary.message = "the plug-in failed with code " + std::to_string(outcome.code);
    }
    return summary;
}

}  // namespace tessan::cli
