// The corner plot of a sampled posterior: for n parameters an n x n triangle of square
// panels, each parameter's probability density on the diagonal (a histogram per unit of
// the parameter, its median and 68 % interval dashed, both in the title), and below it
// the 2-D density of every pair. Tick values along the bottom row and the left column,
// the diagonal's densities on its right.
#ifndef TESSAN_CLI_PLOTS_CORNER_PLOT_H
#define TESSAN_CLI_PLOTS_CORNER_PLOT_H

#include <cstdint>
#include <string>
#include <vector>

#include "cli/plots/figure.h"
#include "fit/methods/ensemble_sampler.h"
#include "fit/results/posterior_summary.h"

namespace tessan::cli {

// Bins per axis: histograms and densities.
inline constexpr int kCornerHistogramBins = 40;
inline constexpr int kCornerDensityBins = 30;

Figure cornerPlot(const fit::EnsembleChain& chain, int64_t burn, int64_t thin,
                  const fit::PosteriorSummary& summary, const std::vector<std::string>& names);

}  // namespace tessan::cli

#endif
