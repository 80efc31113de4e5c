// What a sampled chain says about each parameter: the median, the central 68 % and
// 95 % intervals (the 15.87/84.13 and 2.5/97.5 percentiles, which are the +-1 sigma and
// +-2 sigma ranges of a normal posterior), the mean and covariance, and the integrated
// autocorrelation time that tells how far to trust them.
#ifndef TESSAN_FIT_POSTERIOR_SUMMARY_H
#define TESSAN_FIT_POSTERIOR_SUMMARY_H

#include <cstdint>
#include <string>
#include <vector>

#include "fit/results/autocorrelation.h"
#include "fit/methods/ensemble_sampler.h"

namespace tessan::fit {

struct Interval {
    double lower = 0;
    double upper = 0;
};

struct ParameterPosterior {
    double median = 0;
    Interval interval68;
    Interval interval95;
    double mean = 0;
    // In steps of the chain: the chain's streamed estimate over every step after the
    // burn-in where it has one, else from the kept steps with the thinning undone.
    AutocorrelationTime autocorrelation;
};

struct PosteriorSummary {
    std::vector<ParameterPosterior> parameters;
    std::vector<double> covariance;  // parameters x parameters, row-major
    int64_t keptSteps = 0;           // steps after burn-in and thinning
    int64_t samples = 0;             // keptSteps x walkers
    // One sentence per concern, empty when none: too few samples, or a chain too short
    // for its autocorrelation time (naming the parameters).
    std::string warning;
};

// The kept steps: burn, burn + thin, burn + 2 thin, ... below chain.steps, those the
// chain holds.
std::vector<int64_t> keptSteps(const EnsembleChain& chain, int64_t burn, int64_t thin);

// Percentile of sorted values by linear interpolation between order statistics
// (fraction in [0, 1]); NaN for no values.
double percentileOfSorted(const std::vector<double>& sorted, double fraction);

// `names` label the parameters in the warning. The parameters are summarised through
// `parallel` (null: one after another); the summary does not depend on it.
PosteriorSummary summarisePosterior(const EnsembleChain& chain, int64_t burn, int64_t thin,
                                    const std::vector<std::string>& names,
                                    const ParallelFor& parallel = {});

}  // namespace tessan::fit

#endif
