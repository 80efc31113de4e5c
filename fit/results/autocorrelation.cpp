#include "fit/results/autocorrelation.h"

#include <cmath>
#include <limits>

namespace tessan::fit {

namespace {

// sum of x[t] x[t + lag] over t. Four running sums side by side: one alone would wait
// for each addition in turn.
double laggedProduct(const double* x, int64_t length, int64_t lag) {
    const int64_t terms = length - lag;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int64_t t = 0;
    for (; t + 4 <= terms; t += 4) {
        s0 += x[t] * x[t + lag];
        s1 += x[t + 1] * x[t + 1 + lag];
        s2 += x[t + 2] * x[t + 2 + lag];
        s3 += x[t + 3] * x[t + 3 + lag];
    }
    for (; t < terms; ++t) s0 += x[t] * x[t + lag];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

AutocorrelationTime integratedAutocorrelationTime(const std::vector<double>& series, int walkers,
                                                  int64_t length) {
    AutocorrelationTime result;
    result.steps = std::numeric_limits<double>::quiet_NaN();
    if (walkers < 1 || length < 2) return result;

    // Each walker's series about its own mean, and its variance c(0).
    std::vector<double> centred(series.begin(), series.begin() + walkers * length);
    std::vector<double> variance(static_cast<size_t>(walkers), 0.0);
    int usable = 0;
    for (int w = 0; w < walkers; ++w) {
        double* x = centred.data() + w * length;
        double mean = 0;
        for (int64_t t = 0; t < length; ++t) mean += x[t];
        mean /= static_cast<double>(length);
        double c0 = 0;
        for (int64_t t = 0; t < length; ++t) {
            x[t] -= mean;
            c0 += x[t] * x[t];
        }
        variance[static_cast<size_t>(w)] = c0;
        if (c0 > 0) ++usable;
    }
    // A walker that never moved carries no information about the correlation.
    if (usable == 0) return result;

    return windowedTime(length, length - 1, [&](int64_t lag) {
        double rho = 0;
        for (int w = 0; w < walkers; ++w) {
            if (!(variance[static_cast<size_t>(w)] > 0)) continue;
            const double* x = centred.data() + w * length;
            rho += laggedProduct(x, length, lag) / variance[static_cast<size_t>(w)];
        }
        return rho / usable;
    });
}

AutocorrelationTime windowedTime(int64_t length, int64_t maxLag,
                                 const std::function<double(int64_t lag)>& meanRho) {
    AutocorrelationTime result;
    double tau = 1;
    for (int64_t lag = 1; lag <= maxLag; ++lag) {
        tau += 2 * meanRho(lag);
        if (static_cast<double>(lag) >= kAutocorrelationWindowFactor * tau) {
            result.steps = tau;
            result.window = lag;
            result.reliable = static_cast<double>(length) >= kAutocorrelationLengthFactor * tau;
            return result;
        }
    }
    // No window: the chain, or the lags kept, are shorter than the correlation they
    // would measure.
    result.steps = tau;
    result.window = maxLag;
    return result;
}

}  // namespace tessan::fit
