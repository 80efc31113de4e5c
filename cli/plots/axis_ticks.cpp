#include "cli/plots/axis_ticks.h"

#include <cmath>
#include <algorithm>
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
    // Values a rounding error away from zero print as 0, not -0.
    if (std::fabs(value) < step * 1e-6) value = 0.0;
    const std::string sign = value < 0 ? "\u2212" : "";
    char text[64];
    // Steps of a background (1e-7) or of counts in the millions would take runs of
    // zeros wider than the space between ticks: such ticks read "4.5×10⁻⁷".
    if (step < kSmallestFixedStep || step >= kLargestFixedStep) {
        if (value == 0.0) return "0";
        const double stepPower = std::floor(std::log10(step) + 1e-9);
        const double valuePower = std::floor(std::log10(std::fabs(value)) + 1e-9);
        const int decimals = static_cast<int>(std::max(0.0, valuePower - stepPower));
        std::snprintf(text, sizeof text, "%.*e", decimals, std::fabs(value));
        const std::string digits(text);
        const size_t e = digits.find('e');
        return sign + digits.substr(0, e) + "\u00d7" + decadeLabel(std::stod(digits.substr(e + 1)));
    }
    int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
    return sign + std::string(text);
}

Axis decadeAxis(double log10Min, double log10Max, int targetTicks) {
    if (!std::isfinite(log10Min) || !std::isfinite(log10Max)) {
        log10Min = -1.0;
        log10Max = 0.0;
    }
    if (log10Max < log10Min) std::swap(log10Min, log10Max);
    Axis axis;
    // A value a hundredth of a decade past a power of ten (R = 1.0001 at total
    // reflection) does not open a decade of its own.
    axis.low = std::floor(log10Min + 0.01);
    axis.high = std::ceil(log10Max - 0.01);
    if (axis.high <= axis.low) axis.high = axis.low + 1.0;
    double decades = axis.high - axis.low;
    axis.step = std::max(1.0, std::ceil(decades / (targetTicks > 0 ? targetTicks : 1)));
    axis.low = std::floor(axis.low / axis.step) * axis.step;
    axis.high = std::ceil(axis.high / axis.step) * axis.step;
    for (double tick = axis.low; tick <= axis.high + 0.5; tick += axis.step) axis.ticks.push_back(tick);
    return axis;
}

std::string decadeLabel(double exponent) {
    static const char* const kSuperscripts[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                                "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    long power = std::lround(exponent);
    std::string digits = std::to_string(power < 0 ? -power : power);
    std::string label = power < 0 ? "10\u207b" : "10";
    for (char digit : digits) label += kSuperscripts[digit - '0'];
    return label;
}

}  // namespace tessan::cli
