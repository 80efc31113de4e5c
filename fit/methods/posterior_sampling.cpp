/*
 * Samples the posterior around a finished fit by handing the ensemble sampler callables that
 * borrow the evaluator: a log probability, a parallel loop and a progress report. The chain that
 * comes back is summarised under the varied parameters' names. A plug-in failure travels as an
 * exception out of the log probability and ends as a failed result with its message.
 * samplePosterior does not call valid, so the options must be checked first.
 */
#include "fit/methods/posterior_sampling.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessan::fit {

namespace {

// The plug-in failing is an error of the run, not a rejected proposal.
struct PluginFailure : std::runtime_error {
    PluginFailure(int code, const std::string& what) : std::runtime_error(what), code(code) {}
    int code;
};

}  // namespace

bool PosteriorSamplingOptions::valid(const Evaluator& evaluator, std::string* why) const {
    const std::string reason = ensemble.invalidReason(static_cast<int>(evaluator.variedCount()));
    if (!reason.empty()) {
        *why = reason;
        return false;
    }
    // The negated comparison also refuses NaN, for which every ordering test is false; isfinite
    // then refuses infinity.
    if (!(ballFraction > 0) || !std::isfinite(ballFraction)) {
        *why = "the start ball's width must be a positive fraction";
        return false;
    }
    return true;
}

PosteriorSampling samplePosterior(const Evaluator& evaluator, const Summary& optimum,
                                  const PosteriorSamplingOptions& options) {
    const size_t n = evaluator.variedCount();
    std::vector<ParameterBounds> bounds;
    EnsembleStart start;
    for (size_t k = 0; k < n; ++k) {
        bounds.push_back({evaluator.lower()[k], evaluator.upper()[k]});
        // values covers all parameters and needs the varied index, while sigma below is indexed by
        // varied position k.
        start.centre.push_back(optimum.values[evaluator.varied()[k]]);
        const double range = evaluator.upper()[k] - evaluator.lower()[k];
        // A missing sigma becomes NaN and so takes the same fallback as a zero or non-finite one.
        const double sigma = k < optimum.sigma.size() ? optimum.sigma[k] : NAN;
        // A sigma wider than the bounds says the data hardly fix the parameter.
        const double width = std::isfinite(sigma) && sigma > 0 ? std::min(sigma, range) : 0.01 * range;
        // With ballFraction 0.01 and a bound range of 10, a sigma of 0.5 gives a spread of 0.005,
        // and no usable sigma gives 0.01 * 0.1 = 0.001.
        start.spread.push_back(options.ballFraction * width);
    }

    const auto logProbability = [&](const double* x) {
        // The buffer is local to the call because walkers are evaluated concurrently.
        std::vector<double> residuals(evaluator.residualCount());
        Evaluation outcome;
        const double chi2 = evaluator.chiSquared(x, residuals.data(), &outcome);
        if (outcome.status == Evaluation::Status::PluginFailed)
            throw PluginFailure(outcome.code, "the plug-in failed with code " + std::to_string(outcome.code));
        // Minus infinity is zero probability, so a point the model cannot evaluate is never
        // favoured and the run goes on.
        return outcome.ok() ? -0.5 * chi2 : -std::numeric_limits<double>::infinity();
    };
    const ParallelFor parallel = [&](size_t count, const std::function<void(size_t)>& task) {
        evaluator.parallel(count, task);
    };
    const double points = static_cast<double>(evaluator.residualCount());
    const EnsembleProgressCallback progress = [&](const EnsembleProgress& p) {
        if (!options.progress) return true;
        // Undoes the factor -1/2 to report chi^2 per point: a log probability of -50 over 200
        // points shows as 0.5.
        return options.progress({"mcmc", static_cast<int>(p.step), evaluator.evaluations(),
                                 -2 * p.bestLogProbability / points, p.seconds});
    };

    PosteriorSampling result;
    try {
        result.run = sampleEnsemble(logProbability, bounds, start, options.ensemble, parallel, progress);
    } catch (const std::runtime_error& e) {
        // The exception left before the assignment, so run keeps its default state and no
        // posterior is summarised.
        result.failed = true;
        result.message = e.what();
        return result;
    }
    std::vector<std::string> names;
    for (size_t i : evaluator.varied()) names.push_back(evaluator.problem().parameters()[i].name);
    result.posterior = summarisePosterior(result.run.chain, options.ensemble.burn, options.ensemble.thin, names,
                                           parallel);
    if (result.posterior.samples == 0) {
        // Stopped within the burn-in: say so, rather than advise a longer run.
        result.posterior.warning = "no samples were kept: the run stopped after " +
                                   std::to_string(result.run.chain.steps) + " steps, within the burn-in of " +
                                   std::to_string(options.ensemble.burn);
    }
    // An interruption is not a failure: the steps taken so far are summarised above, and the
    // message gives their number.
    result.message = result.run.stop == EnsembleStop::Interrupted
                         ? "interrupted after " + std::to_string(result.run.chain.steps) + " of " +
                               std::to_string(options.ensemble.steps) + " steps"
                         : "sampled " + std::to_string(options.ensemble.steps) + " steps of " +
                               std::to_string(options.ensemble.walkers) + " walkers";
    return result;
}

}  // namespace tessan::fit
