#include "cli/plots/axis_fit.h"

#include <algorithm>
#include <cmath>

#include "cli/plots/axis_ticks.h"

namespace tessan::cli {

namespace {

constexpr int kLeastLinearTicks = 3;
constexpr int kLeastDecadeTicks = 2;

struct Range {
    double low, high;
    bool contains(double at) const {
        const double slack = 1e-9 * (high - low);
        return at >= low - slack && at <= high + slack;
    }
};

Range paddedRange(double min, double max, Scale scale, std::optional<double> fixedLow,
                  std::optional<double> fixedHigh) {
    const bool log = scale == Scale::Log10;
    if (!std::isfinite(min) || !std::isfinite(max)) {
        // Nothing shown: one decade, or 0 ... 1.
        min = log ? -1.0 : 0.0;
        max = log ? 0.0 : 1.0;
    }
    if (max < min) std::swap(min, max);
    Range range{min, max};
    if (max == min) {
        const double half = log ? 0.5 : min == 0.0 ? 1.0 : std::fabs(min) * 0.1;
        range = {min - half, max + half};
    } else {
        const double span = max - min;
        range = {min - kAxisMargin * span, max + kAxisMargin * span};
        // Q and counts start at zero; an axis starting just above it reads as cut off.
        if (!log && min > 0 && min <= 0.05 * span) range.low = 0.0;
        if (!log && max < 0 && -max <= 0.05 * span) range.high = 0.0;
    }
    if (fixedLow && std::isfinite(*fixedLow)) range.low = *fixedLow;
    if (fixedHigh && std::isfinite(*fixedHigh)) range.high = *fixedHigh;
    if (!(range.high > range.low)) range.high = range.low + 1.0;
    return range;
}

// The power of ten that brings the largest tick of an axis with this step to plain
// decimals; 0 where they read as they are.
int labelPower(Range range, double step) {
    if (step >= kSmallestFixedStep && step < kLargestFixedStep) return 0;
    const double largest = std::max(std::fabs(range.low), std::fabs(range.high));
    return largest > 0 ? static_cast<int>(std::floor(std::log10(largest))) : 0;
}

// Round values 1, 2 or 5 times a power of ten apart inside [low, high], at least three.
FittedAxis linearTicks(Range range, int targetTicks) {
    FittedAxis fitted{range.low, range.high, {}, {}, 0};
    // A step of at most a third of the span leaves three ticks inside, so the search
    // ends by about eight intervals whatever the target.
    for (int target = std::max(2, targetTicks); target <= std::max(targetTicks, 16); ++target) {
        const Axis axis = niceAxis(range.low, range.high, target);
        fitted.ticks.clear();
        fitted.tickLabels.clear();
        fitted.power = labelPower(range, axis.step);
        const double unit = std::pow(10.0, fitted.power);
        for (double tick : axis.ticks) {
            if (!range.contains(tick)) continue;
            fitted.ticks.push_back(tick);
            fitted.tickLabels.push_back(tickLabel(tick / unit, axis.step / unit));
        }
        if (fitted.ticks.size() >= kLeastLinearTicks) break;
    }
    return fitted;
}

std::string mantissaLabel(int mantissa, double exponent) {
    return mantissa == 1 ? decadeLabel(exponent)
                         : std::to_string(mantissa) + "\u00d7" + decadeLabel(exponent);
}

FittedAxis logTicks(Range range, int targetTicks) {
    FittedAxis fitted{range.low, range.high, {}, {}, 0};
    for (double tick : decadeAxis(range.low, range.high, targetTicks).ticks) {
        if (!range.contains(tick)) continue;
        fitted.ticks.push_back(tick);
        fitted.tickLabels.push_back(decadeLabel(tick));
    }
    if (fitted.ticks.size() >= kLeastDecadeTicks) return fitted;
    // Less than about two decades: 1, 2 and 5 times each power of ten.
    fitted.ticks.clear();
    fitted.tickLabels.clear();
    for (double exponent = std::floor(range.low); exponent <= std::ceil(range.high); ++exponent) {
        for (int mantissa : {1, 2, 5}) {
            const double at = exponent + std::log10(mantissa);
            if (!range.contains(at)) continue;
            fitted.ticks.push_back(at);
            fitted.tickLabels.push_back(mantissaLabel(mantissa, exponent));
        }
    }
    if (fitted.ticks.size() >= kLeastLinearTicks) return fitted;
    // A small fraction of a decade: round values, as on a linear axis, at their log10.
    FittedAxis values = linearTicks({std::pow(10.0, range.low), std::pow(10.0, range.high)}, targetTicks);
    fitted.ticks.clear();
    fitted.tickLabels.clear();
    fitted.power = values.power;
    for (size_t i = 0; i < values.ticks.size(); ++i) {
        if (!(values.ticks[i] > 0)) continue;
        fitted.ticks.push_back(std::log10(values.ticks[i]));
        fitted.tickLabels.push_back(values.tickLabels[i]);
    }
    return fitted;
}

}  // namespace

std::string powerSuffix(int power) {
    return power == 0 ? "" : " (\u00d7" + decadeLabel(power) + ")";
}

FittedAxis fitAxis(double min, double max, Scale scale, int targetTicks, std::optional<double> fixedLow,
                   std::optional<double> fixedHigh) {
    const Range range = paddedRange(min, max, scale, fixedLow, fixedHigh);
    return scale == Scale::Log10 ? logTicks(range, targetTicks) : linearTicks(range, targetTicks);
}

}  // namespace tessan::cli
