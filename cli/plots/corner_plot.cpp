#include "cli/plots/corner_plot.h"

#include <algorithm>
#include <cmath>

namespace tessan::cli {

namespace {

// The range a panel shows: the central 99 % of the samples, so that a few strays do not
// squeeze the bulk into one bin; a constant parameter gets a small range of its own.
struct Range {
    double lo, hi;
    int bin(double v, int bins) const {
        const int b = static_cast<int>(std::floor((v - lo) / (hi - lo) * bins));
        return b >= 0 && b < bins ? b : -1;
    }
};

Range rangeOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    Range r{fit::percentileOfSorted(values, 0.005), fit::percentileOfSorted(values, 0.995)};
    if (!(r.hi > r.lo)) {
        const double pad = std::max(std::fabs(r.lo) * 1e-6, 1e-12);
        r = {r.lo - pad, r.hi + pad};
    }
    return r;
}

LineSeries vertical(const std::string& label, double x, double top, ColourIndex colour) {
    LineSeries line{label, {x, x}, {0, top}, colour, true};
    return line;
}

}  // namespace

Figure cornerPlot(const fit::EnsembleChain& chain, int64_t burn, int64_t thin,
                  const fit::PosteriorSummary& summary, const std::vector<std::string>& names) {
    const int n = chain.parameters;
    const std::vector<int64_t> steps = fit::keptSteps(chain, burn, thin);
    std::vector<std::vector<double>> samples(static_cast<size_t>(n));
    for (int64_t s : steps)
        for (int w = 0; w < chain.walkers; ++w)
            for (int p = 0; p < n; ++p) samples[static_cast<size_t>(p)].push_back(chain.position(s, w)[p]);
    std::vector<Range> ranges;
    for (const auto& values : samples) ranges.push_back(rangeOf(values));

    Figure figure;
    figure.title = "Posterior";
    figure.rows = figure.columns = n;
    figure.width = figure.height = std::max(360.0, 170.0 * n);
    for (int i = 0; i < n; ++i) {
        const Range& ri = ranges[static_cast<size_t>(i)];
        // The diagonal: the histogram of parameter i.
        Panel& histogram = figure.add({i, i, 1, 1});
        histogram.legend = LegendPlace::None;
        histogram.x = {i == n - 1 ? names[static_cast<size_t>(i)] : "", Scale::Linear, ri.lo, ri.hi};
        StepSeries steps{names[static_cast<size_t>(i)], {}, std::vector<double>(kCornerHistogramBins, 0.0)};
        for (int b = 0; b <= kCornerHistogramBins; ++b)
            steps.edges.push_back(ri.lo + (ri.hi - ri.lo) * b / kCornerHistogramBins);
        for (double v : samples[static_cast<size_t>(i)]) {
            const int b = ri.bin(v, kCornerHistogramBins);
            if (b >= 0) steps.counts[static_cast<size_t>(b)] += 1;
        }
        const double top = *std::max_element(steps.counts.begin(), steps.counts.end());
        histogram.series.push_back(steps);
        const fit::ParameterPosterior& post = summary.parameters[static_cast<size_t>(i)];
        histogram.series.push_back(vertical("median", post.median, top, 1));
        histogram.series.push_back(vertical("68 %", post.interval68.lower, top, 2));
        histogram.series.push_back(vertical("68 % upper", post.interval68.upper, top, 2));
        histogram.title = names[static_cast<size_t>(i)];
        // Below the diagonal: parameter j across, parameter i up.
        for (int j = 0; j < i; ++j) {
            const Range& rj = ranges[static_cast<size_t>(j)];
            Panel& pair = figure.add({i, j, 1, 1});
            pair.legend = LegendPlace::None;
            pair.x = {i == n - 1 ? names[static_cast<size_t>(j)] : "", Scale::Linear, rj.lo, rj.hi};
            pair.y = {j == 0 ? names[static_cast<size_t>(i)] : "", Scale::Linear, ri.lo, ri.hi};
            DensitySeries density;
            density.label = names[static_cast<size_t>(j)] + " / " + names[static_cast<size_t>(i)];
            density.xMin = rj.lo;
            density.xMax = rj.hi;
            density.yMin = ri.lo;
            density.yMax = ri.hi;
            density.columns = density.rows = kCornerDensityBins;
            density.values.assign(static_cast<size_t>(kCornerDensityBins * kCornerDensityBins), 0.0);
            const auto& xs = samples[static_cast<size_t>(j)];
            const auto& ys = samples[static_cast<size_t>(i)];
            for (size_t k = 0; k < xs.size(); ++k) {
                const int bx = rj.bin(xs[k], kCornerDensityBins), by = ri.bin(ys[k], kCornerDensityBins);
                if (bx >= 0 && by >= 0) density.values[static_cast<size_t>(by * kCornerDensityBins + bx)] += 1;
            }
            pair.series.push_back(std::move(density));
        }
    }
    return figure;
}

}  // namespace tessan::cli
