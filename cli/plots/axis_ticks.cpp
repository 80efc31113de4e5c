#include "cli/plots/axis_ticks.h"

#include <cmath>
#include <cstdio>

namespace tessan::cli {

namespace {

double niceStep(double rough) {
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The tolerance keeps 0.1 / 0.1 = 1.0000000000000002 a step of 1, not 2.
    double fraction = rough / power * (1 - 1e-12);
    double nice = fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0;
    return nice * power;
}

}  // namespace

Axis niceAxis(double min, double max, int targetTicks) {
    if (!std::isfinite(min) || !std::isfinite(max)) {
        min = 0.0;
        max = 1.0;
    }
    if (max < min) std::swap(min, max);
    if (max == min) {
        double half = min == 0.0 ? 1.0 : std::fabs(min) * 0.1;
        min -= half;
        max += half;
    }
    Axis axis;
    axis.step = niceStep((max - min) / (targetTicks > 0 ? targetTicks : 1));
    axis.low = std::floor(min / axis.step) * axis.step;
    axis.high = std::ceil(max / axis.step) * axis.step;
    long count = std::lround((axis.high - axis.low) / axis.step);
    for (long i = 0; i <= count; ++i)
        axis.ticks.push_back(axis.low + static_cast<double>(i) * axis.step);
    return axis;
}

std::string tickLabel(double value, double step) {
    int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // Values a rounding error away from zero print as 0, not -0.
    if (std::fabs(value) < step * 1e-6) value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
    return (value < 0 ? "\u2212" : "") + std::string(text);
}

}  // namespace tessan::cli
