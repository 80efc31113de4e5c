/*
 * Reduces a posterior sample to a band for plotting. spreadDraws picks evenly spaced (step,
 * walker) pairs from the kept steps of a chain; profileBand takes one profile per draw and finds
 * the percentiles of each depth on its own. The two share no state.
 */
#include "fit/results/profile_band.h"

#include <algorithm>

#include "fit/results/posterior_summary.h"

namespace tessan::fit {

ProfileBand profileBand(const std::vector<double>& z, const std::vector<std::vector<double>>& profiles) {
    ProfileBand band;
    band.z = z;
    // One buffer serves all depths: it is refilled in full before each sort, so the order left by
    // the last depth does not matter.
    std::vector<double> column(profiles.size());
    for (size_t p = 0; p < z.size(); ++p) {
        for (size_t d = 0; d < profiles.size(); ++d) column[d] = profiles[d][p];
        std::sort(column.begin(), column.end());
        band.median.push_back(percentileOfSorted(column, 0.5));
        band.lower95.push_back(percentileOfSorted(column, 0.025));
        band.upper95.push_back(percentileOfSorted(column, 0.975));
    }
    return band;
}

std::vector<ChainDraw> spreadDraws(const EnsembleChain& chain, int64_t burn, int64_t thin, size_t count) {
    const std::vector<int64_t> steps = keptSteps(chain, burn, thin);
    const size_t samples = steps.size() * static_cast<size_t>(chain.walkers);
    std::vector<ChainDraw> draws;
    if (samples == 0 || count == 0) return draws;
    const size_t n = std::min(count, samples);
    for (size_t i = 0; i < n; ++i) {
        // As n <= samples, no sample is picked twice: 4 draws from 10 samples take 0, 2, 5 and 7.
        const size_t sample = i * samples / n;  // step-major: whole ensembles in turn
        draws.push_back({steps[sample / static_cast<size_t>(chain.walkers)],
                         static_cast<int>(sample % static_cast<size_t>(chain.walkers))});
    }
    return draws;
}

}  // namespace tessan::fit
