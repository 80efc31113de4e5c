/*
 * Turns the command's options into those of three minimisers and runs the chosen one. The check
 * made before a fit and the fit itself build their options through the same helpers for `de` and
 * Levenberg-Marquardt, so what was checked is what runs. After the minimiser come the optional
 * Hessian uncertainties and then the values that depend on the fitted ones.
 */
#include "cli/commands/least_squares.h"

#include <cstdint>

#include "fit/methods/differential_evolution.h"
#include "fit/methods/global_search.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/results/hessian_uncertainty.h"

namespace tessan::cli {

namespace {

constexpr uint64_t kDefaultEvaluations = 100000;

// The counts were range-checked as they were read, so each fits its field.
fit::DifferentialEvolutionOptions evolutionOptions(const FitOptions& options) {
    fit::DifferentialEvolutionOptions de;
    de.seed = options.seed.value_or(1);
    de.population = static_cast<int>(options.population.value_or(0));
    de.maxEvaluations = static_cast<int64_t>(options.maxEvaluations.value_or(kDefaultEvaluations));
    // Set only when given, so that the method's own default holds otherwise.
    if (options.maxGenerations) de.maxGenerations = static_cast<int>(*options.maxGenerations);
    return de;
}

fit::LevenbergMarquardtOptions marquardtOptions(const FitOptions& options) {
    fit::LevenbergMarquardtOptions lm;
    lm.maxEvaluations = static_cast<int64_t>(options.maxEvaluations.value_or(kDefaultEvaluations));
    return lm;
}

}  // namespace

// Methods other than `de` are checked by the Levenberg-Marquardt rules, `mcmc` among them because
// its first stage is that fit.
bool checkLeastSquares(const FitOptions& options, size_t varied, std::string* why) {
    if (options.method == "de") return evolutionOptions(options).valid(varied, why);
    return marquardtOptions(options).valid(varied, why);
}

namespace {

// Dispatches on the method's name; a name without a branch of its own, such as `mcmc`, falls
// through to Levenberg-Marquardt, the one method here that uses `start`.
fit::Summary fitByMethod(const FitOptions& options, const fit::Evaluator& evaluator,
                         const fit::ProgressCallback& progress, const std::vector<double>& start) {
    if (options.method == "global") {
        fit::GlobalSearchOptions global;
        global.seed = static_cast<uint64_t>(options.seed.value_or(1));
        global.population = static_cast<int>(options.population.value_or(0));
        global.maxEvaluations =
            static_cast<int64_t>(options.maxEvaluations.value_or(kDefaultEvaluations));
        global.progress = progress;
        return fit::fitGlobalSearch(evaluator, global);
    }
    if (options.method == "de") {
        fit::DifferentialEvolutionOptions de = evolutionOptions(options);
        de.progress = progress;
        return fit::fitDifferentialEvolution(evaluator, de);
    }
    fit::LevenbergMarquardtOptions lm = marquardtOptions(options);
    lm.start = start;
    lm.progress = progress;
    return fit::fitLevenbergMarquardt(evaluator, lm);
}

}  // namespace

// The derived values are recomputed in place in the summary, from the fitted ones. A summary
// without values, as from a method that refused its options, is passed on as it is.
fit::Summary fitLeastSquares(const FitOptions& options, const fit::Evaluator& evaluator,
                             const fit::ProgressCallback& progress,
                             const std::vector<double>& start) {
    fit::Summary summary = fitByMethod(options, evaluator, progress, start);
    if (options.uncertainty == "hessian") fit::addHessianUncertainties(evaluator, &summary);
    // A sample's expressions at the fitted point.
    if (!summary.values.empty()) evaluator.problem().resolveDerived(&summary.values);
    return summary;
}

}  // namespace tessan::cli
