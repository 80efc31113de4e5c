#include "cli/plots/corner_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/plots/axis_ticks.h"
#include "cli/plots/figure_layout.h"

namespace tessan::cli {

namespace {

// The side of each panel's plot area in points: readable tick values for a few
// parameters, and a figure that stays within about 2 000 points for many.
constexpr double kLargestSide = 170, kSmallestSide = 110, kLargestGrid = 1800;
// Room outside the grid of panels: the left column's tick values and labels, the last
// diagonal's density values and label, the titles, the bottom row's values and labels.
constexpr double kLeftRoom = 100, kRightRoom = 80, kTopRoom = 58, kBottomRoom = 48;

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

// "sld1", and below it "8.022 ± 0.012": the median and half the 68 % interval, to two
// significant digits of the half-width; very small or large values times 10ⁿ.
std::string posteriorTitle(const std::string& name, const fit::ParameterPosterior& posterior) {
    const double half = 0.5 * (posterior.interval68.upper - posterior.interval68.lower);
    const double largest = std::max(std::fabs(posterior.median), half);
    int power = 0;
    if (largest > 0 && (largest < 1e-3 || largest >= 1e5)) power = static_cast<int>(std::floor(std::log10(largest)));
    const double unit = std::pow(10.0, power);
    const int decimals = half > 0 ? std::clamp(1 - static_cast<int>(std::floor(std::log10(half / unit))), 0, 12) : 3;
    char text[96];
    std::snprintf(text, sizeof text, "%.*f \u00b1 %.*f", decimals, posterior.median / unit, decimals, half / unit);
    std::string value = text;
    if (value[0] == '-') value = "\u2212" + value.substr(1);
    if (power != 0) value = "(" + value + ")\u00d7" + decadeLabel(power);
    return name + "\n" + value;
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
    figure.compact = true;
    // Square plot areas, the compact layout's gap between them included.
    const double side = std::clamp(kLargestGrid / std::max(1, n), kSmallestSide, kLargestSide) + kCompactGap;
    figure.width = kLeftRoom + side * n + kRightRoom;
    figure.height = kTopRoom + side * n + kBottomRoom;
    for (int i = 0; i < n; ++i) {
        const Range& ri = ranges[static_cast<size_t>(i)];
        const std::string& name = names[static_cast<size_t>(i)];
        const bool bottomRow = i == n - 1;
        // The diagonal: the density of parameter i, per unit of it, its values on the
        // right where the triangle leaves room.
        Panel& histogram = figure.add({i, i, 1, 1});
        histogram.legend = LegendPlace::None;
        histogram.x = {bottomRow ? name : "", Scale::Linear, ri.lo, ri.hi, bottomRow};
        histogram.y.label = "density";
        histogram.yAxisOnRight = true;
        StepSeries steps{name, {}, std::vector<double>(kCornerHistogramBins, 0.0)};
        const double width = (ri.hi - ri.lo) / kCornerHistogramBins;
        for (int b = 0; b <= kCornerHistogramBins; ++b) steps.edges.push_back(ri.lo + width * b);
        const std::vector<double>& values = samples[static_cast<size_t>(i)];
        // Every sample counts in the total: the bars hold the 99 % the axis shows.
        const double perSample = values.empty() ? 0.0 : 1.0 / (static_cast<double>(values.size()) * width);
        for (double v : values) {
            const int b = ri.bin(v, kCornerHistogramBins);
            if (b >= 0) steps.counts[static_cast<size_t>(b)] += perSample;
        }
        const double top = *std::max_element(steps.counts.begin(), steps.counts.end());
        histogram.series.push_back(steps);
        const fit::ParameterPosterior& post = summary.parameters[static_cast<size_t>(i)];
        histogram.series.push_back(vertical("median", post.median, top, 1));
        histogram.series.push_back(vertical("68 %", post.interval68.lower, top, 2));
        histogram.series.push_back(vertical("68 % upper", post.interval68.upper, top, 2));
        histogram.title = posteriorTitle(name, post);
        // Below the diagonal: parameter j across, parameter i up; tick values along the
        // bottom row and the left column only.
        for (int j = 0; j < i; ++j) {
            const Range& rj = ranges[static_cast<size_t>(j)];
            Panel& pair = figure.add({i, j, 1, 1});
            pair.legend = LegendPlace::None;
            pair.x = {bottomRow ? names[static_cast<size_t>(j)] : "", Scale::Linear, rj.lo, rj.hi, bottomRow};
            pair.y = {j == 0 ? name : "", Scale::Linear, ri.lo, ri.hi, j == 0};
            DensitySeries density;
            density.label = names[static_cast<size_t>(j)] + " / " + name;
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
