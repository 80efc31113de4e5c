// Posterior sampling of a fitting problem (method mcmc): the ensemble sampler over the
// varied parameters with the likelihood exp(-chi^2 / 2) of the evaluator's residuals
// and a uniform prior inside the bounds, started from a small ball around a
// least-squares optimum. The posterior is meaningful as far as dR are true standard
// errors, as the covariance of a least-squares fit is.
#ifndef TESSAN_FIT_POSTERIOR_SAMPLING_H
#define TESSAN_FIT_POSTERIOR_SAMPLING_H

#include <cstddef>
#include <string>
#include <vector>

#include "fit/methods/ensemble_sampler.h"
#include "fit/evaluation/evaluator.h"
#include "fit/results/posterior_summary.h"
#include "fit/methods/progress.h"
#include "fit/results/summary.h"

namespace tessan::fit {

struct PosteriorSamplingOptions {
    // Walkers, steps, burn-in, thinning, seed. The defaults (32 walkers, 5000 steps,
    // 1000 of them burn-in) keep 50 autocorrelation times of up to 80 steps, what the
    // stretch move takes for 5-10 parameters: some 2000 independent samples.
    EnsembleOptions ensemble;
    // The start ball: normal around the optimum with this fraction of each parameter's
    // sigma, or of its bound range where the optimum has no sigma (at a bound).
    double ballFraction = 0.01;
    ProgressCallback progress;  // stage "mcmc", step = ensemble step

    // False with the reason when the options cannot sample this evaluator's parameters.
    bool valid(const Evaluator& evaluator, std::string* why) const;
};

struct PosteriorSampling {
    EnsembleRun run;
    PosteriorSummary posterior;
    std::string message;  // why it stopped, or why it could not start
    bool failed = false;  // no start point or the plug-in failed: run may be empty
};

// [the thread of the method; one method per evaluator at a time] Samples from the ball
// around `optimum` (a Summary of the same evaluator) with the walkers of each half
// evaluated on the evaluator's threads.
PosteriorSampling samplePosterior(const Evaluator& evaluator, const Summary& optimum,
                                  const PosteriorSamplingOptions& options);

}  // namespace tessan::fit

#endif
