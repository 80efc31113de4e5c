// Axis ranges with round tick values: 1, 2 or 5 times a power of ten apart on a linear
// axis, whole decades on a log axis.
#ifndef TESSAN_CLI_PLOTS_AXIS_TICKS_H
#define TESSAN_CLI_PLOTS_AXIS_TICKS_H

#include <string>
#include <vector>

namespace tessan::cli {

struct Axis {
    double low = 0.0;  // the axis runs from low to high, both on a tick
    double high = 1.0;
    double step = 0.2;
    std::vector<double> ticks;  // low, low + step, ..., high
};

// About `targetTicks` intervals covering [min, max]. An empty or non-finite range is
// widened around its value; no finite value at all gives 0 ... 1.
Axis niceAxis(double min, double max, int targetTicks);

// A tick value with as many decimals as the step needs and a true minus sign; for
// steps below kSmallestFixedStep or from kLargestFixedStep up, a mantissa with as many
// decimals as the step needs times a power of ten ("4.5×10⁻⁷").
constexpr double kSmallestFixedStep = 1e-4, kLargestFixedStep = 1e5;
std::string tickLabel(double value, double step);

// A log axis in decades: low and high are whole powers of ten (given and returned as
// their exponents) covering [log10Min, log10Max], ticks every 1, 2, 3, ... decades so
// that there are at most about `targetTicks`. A range within one decade is widened to it.
Axis decadeAxis(double log10Min, double log10Max, int targetTicks);

// "10⁻³" for the exponent -3.
std::string decadeLabel(double exponent);

}  // namespace tessan::cli

#endif
