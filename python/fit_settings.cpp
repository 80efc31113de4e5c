/*
 * Translates the keyword arguments of a Python fit into FitSettings. The method is checked first,
 * because it decides which other arguments may be given at all. Arguments left as None keep the
 * options' defaults, apart from burn, whose default is worked out from the steps. Counts are
 * range-checked by toCount, and refusals found here are thrown as ValueError.
 */
#include "python/fit_settings.h"

#include <cstdint>

#include "fit/problem/choice_check.h"
#include "fit/problem/count_limits.h"
#include "python/count_argument.h"
#include "python/globals_argument.h"

namespace py = pybind11;

namespace tessan::python {

FitSettings toFitSettings(const std::string& method, const std::string& uncertainty,
                          py::handle seed, py::handle population,
                          py::handle maxEvaluations, py::handle threads, py::handle walkers,
                          py::handle steps, py::handle burn, py::handle thin, py::handle globals) {
    FitSettings s;
    if (std::string why = fit::choiceProblem("method", fit::methodChoices(), method); !why.empty())
        throw py::value_error(why);
    s.method = method;
    if (std::string why = fit::choiceProblem("uncertainty", fit::uncertaintyChoices(), uncertainty); !why.empty())
        throw py::value_error(why);
    s.hessian = uncertainty == "hessian";
    const auto uses = [&method](const std::vector<std::string>& methods) { return fit::usedBy(methods, method); };
    // A setting the method would ignore is refused, not dropped: walkers=50 with method "lm" is an
    // error even though 50 may be a valid count. One such argument is enough.
    if (!uses(fit::samplerMethods()) && !(walkers.is_none() && steps.is_none() && burn.is_none() && thin.is_none()))
        throw py::value_error(
            fit::settingOfOtherMethods({"walkers", "steps", "burn", "thin"}, "method", fit::samplerMethods()));
    if (!uses(fit::populationMethods()) && !population.is_none())
        throw py::value_error(fit::settingOfOtherMethods({"population"}, "method", fit::populationMethods()));
    if (!uses(fit::seedMethods()) && !seed.is_none())
        throw py::value_error(fit::settingOfOtherMethods({"seed"}, "method", fit::seedMethods()) +
                              "; lm draws no random numbers");
    if (!maxEvaluations.is_none()) {
        // Written to all three minimisers, so it need not ask which one will run. For mcmc it
        // limits the lm stage, while the sampler's length comes from steps.
        s.lm.maxEvaluations = s.de.maxEvaluations = s.global.maxEvaluations =
            static_cast<int64_t>(toCount(maxEvaluations, "max_evaluations", fit::kEvaluationRange));
    }
    if (!threads.is_none()) {
        // None leaves threads at 0, which means one per processor.
        s.threads = static_cast<int>(toCount(threads, "threads", fit::threadRange()));
    }
    if (!seed.is_none()) {
        // One seed serves each method that draws random numbers. A seed for lm has already been
        // refused above.
        s.de.seed = s.global.seed = s.sampling.ensemble.seed = toCount(seed, "seed", fit::kSeedRange);
    }
    if (!population.is_none()) {
        s.de.population = s.global.population =
            static_cast<int>(toCount(population, "population", fit::kPopulationRange));
    }
    fit::EnsembleOptions& e = s.sampling.ensemble;
    if (!walkers.is_none()) e.walkers = static_cast<int>(toCount(walkers, "walkers", fit::kWalkerRange));
    if (!steps.is_none()) e.steps = static_cast<int64_t>(toCount(steps, "steps", fit::kStepRange));
    // Must follow the steps line, since the default burn-in is derived from the final step count,
    // whether given or default.
    e.burn = burn.is_none() ? fit::defaultBurn(e.steps) : static_cast<int64_t>(toCount(burn, "burn", fit::kBurnRange));
    if (!thin.is_none()) e.thin = static_cast<int64_t>(toCount(thin, "thin", fit::kStepRange));
    // Compares the two after both are settled, so a burn that is within its own range is still
    // refused when the steps are too few for it.
    if (std::string why = fit::burnProblem("burn", "steps", e.burn, e.steps); !why.empty()) throw py::value_error(why);
    s.globals = toGlobals(globals);
    return s;
}

}  // namespace tessan::python
