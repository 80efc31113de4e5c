// An axis fitted to what a panel shows: the shown values' range with a small margin
// each side, not widened to the next round tick, and round ticks inside it. Positions
// are in shown units: the value on a linear axis, its log10 on a log axis.
#ifndef TESSAN_CLI_PLOTS_AXIS_FIT_H
#define TESSAN_CLI_PLOTS_AXIS_FIT_H

#include <optional>
#include <string>
#include <vector>

#include "cli/plots/figure.h"

namespace tessan::cli {

// The margin beyond the shown values, as a fraction of their span on each side.
inline constexpr double kAxisMargin = 0.03;

struct FittedAxis {
    double low = 0, high = 1;
    std::vector<double> ticks;  // inside [low, high]
    std::vector<std::string> tickLabels;
    // The tick labels read in units of 10^power where the values are too small or too
    // large for plain decimals (a background of 2e-7, counts in millions): "2", not
    // "2×10⁻⁷" at every tick. The axis label says so.
    int power = 0;
};

// What an axis label adds for the power of its tick labels: " (×10⁻⁷)", nothing for 0.
std::string powerSuffix(int power);

// An axis over the shown values [min, max] (both NaN when nothing is shown), the ends
// given in `fixedLow` / `fixedHigh` kept as they are. About `targetTicks` ticks and
// never fewer than three on a linear axis: 1, 2 or 5 times a power of ten apart. A log
// axis ticks whole decades when two or more fall inside, else 1, 2 and 5 times each
// power of ten, else round values as a linear axis would. A linear range of positive
// values that starts within a twentieth of its span above zero starts at zero (Q,
// counts); one of negative values likewise ends at zero.
FittedAxis fitAxis(double min, double max, Scale scale, int targetTicks,
                   std::optional<double> fixedLow = std::nullopt,
                   std::optional<double> fixedHigh = std::nullopt);

}  // namespace tessan::cli

#endif
