// The sampler's chain and the SLD profile band as CSV, for other programs: one header
// line naming the columns, then one row per sample or depth, numbers with enough
// digits to read back the same doubles.
#ifndef TESSAN_FORMATS_POSTERIOR_CSV_H
#define TESSAN_FORMATS_POSTERIOR_CSV_H

#include <cstdint>
#include <string>
#include <vector>

#include "fit/methods/ensemble_sampler.h"
#include "fit/results/profile_band.h"

namespace tessan::cli {

// step,walker,log_probability,NAME... for every walker of the kept steps (those after
// the burn-in, every thin-th), in step order.
std::string chainCsv(const fit::EnsembleChain& chain, int64_t burn, int64_t thin,
                     const std::vector<std::string>& names);

// z,median,lower95,upper95 (Å and 1e-6/Å²); with several measurements (bands on the
// same depths) LABEL.median, LABEL.lower95, LABEL.upper95 for each. An empty label
// gives the plain names.
std::string profileBandCsv(const std::vector<std::string>& labels, const std::vector<fit::ProfileBand>& bands);

}  // namespace tessan::cli

#endif
