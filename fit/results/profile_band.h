// The SLD profile as the posterior sees it: the median and the central 95 % band, depth
// by depth, over the profiles of posterior draws.
#ifndef TESSAN_FIT_PROFILE_BAND_H
#define TESSAN_FIT_PROFILE_BAND_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fit/methods/ensemble_sampler.h"

namespace tessan::fit {

struct ProfileBand {
    std::vector<double> z;       // Å
    std::vector<double> median;  // 10⁻⁶ Å⁻²
    std::vector<double> lower95;
    std::vector<double> upper95;
};

// `profiles` holds one profile per draw, each z.size() long.
ProfileBand profileBand(const std::vector<double>& z, const std::vector<std::vector<double>>& profiles);

// Up to `count` (step, walker) draws from the kept steps, spread evenly over them so
// that the band sees the whole chain, not its end.
struct ChainDraw {
    int64_t step = 0;
    int walker = 0;
};
std::vector<ChainDraw> spreadDraws(const EnsembleChain& chain, int64_t burn, int64_t thin, size_t count);

}  // namespace tessan::fit

#endif
