/*
 * Reduces a sampled chain to statistics per parameter, a joint covariance and at most one warning.
 * The kept steps are chosen first and copied into one series per parameter, which every later
 * stage reads. The per-parameter pass may run concurrently; the covariance follows it because it
 * needs the means, and the warning comes last because it needs the reliability flags.
 */
#include "fit/results/posterior_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessan::fit {

std::vector<int64_t> keptSteps(const EnsembleChain& chain, int64_t burn, int64_t thin) {
    std::vector<int64_t> steps;
    // A negative burn counts as 0. A thin below 1 counts as 1, without which the loop would not
    // advance. With burn 10, thin 5 and 22 steps the candidates are 10, 15 and 20.
    for (int64_t s = std::max<int64_t>(burn, 0); s < chain.steps; s += std::max<int64_t>(thin, 1))
        if (chain.holds(s)) steps.push_back(s);
    return steps;
}

double percentileOfSorted(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double at = fraction * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    // Clamped so that fraction 1 stays inside the array, where the weight is 0 anyway. For five
    // values and fraction 0.975, at is 3.9, so the result lies nine tenths of the way from
    // sorted[3] to sorted[4].
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

PosteriorSummary summarisePosterior(const EnsembleChain& chain, int64_t burn, int64_t thin,
                                    const std::vector<std::string>& names, const ParallelFor& parallel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int n = chain.parameters;
    const int walkers = chain.walkers;
    const std::vector<int64_t> steps = keptSteps(chain, burn, thin);
    const int64_t length = static_cast<int64_t>(steps.size());
    PosteriorSummary summary;
    summary.keptSteps = length;
    summary.samples = length * walkers;
    summary.parameters.resize(static_cast<size_t>(n));
    // Stays NaN when there are fewer than two samples.
    summary.covariance.assign(static_cast<size_t>(n) * n, nan);

    // Per parameter, the walkers' series one after another.
    std::vector<std::vector<double>> series(static_cast<size_t>(n));
    // Walker w's value at kept step t lands at w * length + t, the layout
    // integratedAutocorrelationTime reads. With 100 kept steps, walker 2 at t = 5 is element 205.
    for (int p = 0; p < n; ++p) {
        std::vector<double>& s = series[static_cast<size_t>(p)];
        s.reserve(static_cast<size_t>(summary.samples));
        for (int w = 0; w < walkers; ++w)
            for (int64_t step : steps) s.push_back(chain.position(step, w)[p]);
    }

    // Writes only to its own entry of summary.parameters and reads shared data otherwise, so calls
    // for different p can run at the same time.
    const auto summariseParameter = [&](size_t p) {
        const std::vector<double>& s = series[p];
        ParameterPosterior& post = summary.parameters[p];
        // Sorts a copy: the autocorrelation and the covariance below need the series in its
        // original order.
        std::vector<double> sorted = s;
        std::sort(sorted.begin(), sorted.end());
        post.median = percentileOfSorted(sorted, 0.5);
        post.interval68 = {percentileOfSorted(sorted, 0.15865525393145707),
                           percentileOfSorted(sorted, 0.8413447460685429)};
        post.interval95 = {percentileOfSorted(sorted, 0.025), percentileOfSorted(sorted, 0.975)};
        double sum = 0;
        for (double v : s) sum += v;
        post.mean = s.empty() ? nan : sum / static_cast<double>(s.size());
        if (p < chain.autocorrelation.size()) {
            // Streamed over every step after the burn-in: it does not depend on the thinning.
            post.autocorrelation = chain.autocorrelation[p];
        } else {
            post.autocorrelation = integratedAutocorrelationTime(s, walkers, length);
            // The estimate counts kept steps, so a tau of 4 at thin 10 becomes 40 chain steps. The
            // reliable flag needs no conversion, as it compares length and tau in the same unit.
            post.autocorrelation.steps *= static_cast<double>(std::max<int64_t>(thin, 1));
            post.autocorrelation.window *= std::max<int64_t>(thin, 1);
        }
    };
    if (parallel) {
        parallel(static_cast<size_t>(n), summariseParameter);
    } else {
        for (int p = 0; p < n; ++p) summariseParameter(static_cast<size_t>(p));
    }
    // Collected after the parallel pass, so that the names come in parameter order and no two
    // calls append to the list at once.
    std::vector<std::string> tooShort;
    for (int p = 0; p < n; ++p) {
        if (!summary.parameters[static_cast<size_t>(p)].autocorrelation.reliable)
            tooShort.push_back(p < static_cast<int>(names.size()) ? names[static_cast<size_t>(p)]
                                                                  : std::to_string(p));
    }
    if (summary.samples > 1) {
        for (int a = 0; a < n; ++a) {
            // Only the lower triangle is summed and then mirrored: 6 sums instead of 9 for three
            // parameters.
            for (int b = 0; b <= a; ++b) {
                const std::vector<double>& x = series[static_cast<size_t>(a)];
                const std::vector<double>& y = series[static_cast<size_t>(b)];
                const double mx = summary.parameters[static_cast<size_t>(a)].mean;
                const double my = summary.parameters[static_cast<size_t>(b)].mean;
                double c = 0;
                for (size_t i = 0; i < x.size(); ++i) c += (x[i] - mx) * (y[i] - my);
                // Divides by one less than the pooled sample count, hence the guard on samples
                // above.
                c /= static_cast<double>(x.size() - 1);
                summary.covariance[static_cast<size_t>(a * n + b)] = c;
                summary.covariance[static_cast<size_t>(b * n + a)] = c;
            }
        }
    }

    // The most specific cause is tested first: with no kept steps, or one and no streamed
    // estimate, the general message about short chains would hide the reason.
    if (length == 0) {
        summary.warning = "no samples after the burn-in of " + std::to_string(burn) +
                          " steps: sample longer or burn less";
    } else if (length == 1 && chain.autocorrelation.empty()) {
        // One step of every walker: percentiles exist, an autocorrelation time does not.
        summary.warning = "only one step is kept after the burn-in of " + std::to_string(burn) +
                          " steps, thinned by " + std::to_string(std::max<int64_t>(thin, 1)) +
                          ": too few for an autocorrelation time; sample longer, burn less or "
                          "thin less";
    } else if (!tooShort.empty()) {
        std::string list;
        for (const std::string& name : tooShort) list += (list.empty() ? "" : ", ") + name;
        // Counts chain steps after the burn-in, not kept ones: 1000 steps with burn 200 and thin
        // 10 are reported as 800, although 80 are kept.
        summary.warning = "the chain is too short for a reliable autocorrelation time of " + list +
                          ": it has " + std::to_string(chain.steps - std::max<int64_t>(burn, 0)) +
                          " steps after the burn-in, fewer than " +
                          std::to_string(static_cast<int>(kAutocorrelationLengthFactor)) +
                          " autocorrelation times; run more steps";
    }
    return summary;
}

}  // namespace tessan::fit
