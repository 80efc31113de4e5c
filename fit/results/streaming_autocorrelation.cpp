#include "fit/results/streaming_autocorrelation.h"

#include <algorithm>
#include <limits>

namespace tessan::fit {

StreamingAutocorrelation::StreamingAutocorrelation(int walkers, int parameters)
    : walkers_(std::min(walkers, kStreamedWalkers)), parameters_(parameters) {
    // Three arrays of maxLag doubles per series.
    const int64_t seriesCount = std::max<int64_t>(1, int64_t(walkers_) * parameters_);
    maxLag_ = std::clamp<int64_t>(kStreamedBytes / (3 * 8 * seriesCount), 1, kStreamedLags);
    series_.resize(static_cast<size_t>(seriesCount));
    for (Series& s : series_) {
        s.first.reserve(static_cast<size_t>(maxLag_));
        s.last.assign(static_cast<size_t>(maxLag_), 0.0);
        s.lagged.assign(static_cast<size_t>(maxLag_ + 1), 0.0);
    }
}

void StreamingAutocorrelation::add(int walker, const double* x) {
    if (walker >= walkers_) return;
    const size_t lags = static_cast<size_t>(maxLag_);
    for (int p = 0; p < parameters_; ++p) {
        Series& s = series(walker, p);
        if (s.count == 0) s.reference = x[p];
        const double y = x[p] - s.reference;
        // last[(count - l) mod lags] holds y_(count - l) for l = 1 .. min(count, lags).
        const size_t now = static_cast<size_t>(s.count % maxLag_);
        const size_t reach = static_cast<size_t>(std::min<int64_t>(s.count, maxLag_));
        s.lagged[0] += y * y;
        for (size_t l = 1; l <= reach; ++l) s.lagged[l] += y * s.last[(now + lags - l) % lags];
        s.last[now] = y;
        if (s.first.size() < lags) s.first.push_back(y);
        s.sum += y;
        ++s.count;
    }
}

AutocorrelationTime StreamingAutocorrelation::time(int parameter) const {
    AutocorrelationTime none;
    none.steps = std::numeric_limits<double>::quiet_NaN();
    const int64_t length = walkers_ > 0 ? series(0, parameter).count : 0;
    if (length < 2) return none;
    const int64_t maxLag = std::min(maxLag_, length - 1);
    const size_t lags = static_cast<size_t>(maxLag_);
    // Per walker: c(l) for l = 0 .. maxLag from the sums, with
    //   sum_(t < N-l) y_t = sum - (the last l values),  sum_(t >= l) y_t = sum - (the first l).
    std::vector<std::vector<double>> c(static_cast<size_t>(walkers_));
    int usable = 0;
    for (int w = 0; w < walkers_; ++w) {
        const Series& s = series(w, parameter);
        const double n = static_cast<double>(s.count), m = s.sum / n;
        std::vector<double>& cw = c[static_cast<size_t>(w)];
        cw.resize(static_cast<size_t>(maxLag + 1));
        double lastSum = 0, firstSum = 0;
        const size_t end = static_cast<size_t>(s.count % maxLag_);
        for (int64_t l = 0; l <= maxLag; ++l) {
            if (l > 0) {
                lastSum += s.last[(end + lags - static_cast<size_t>(l)) % lags];
                firstSum += s.first[static_cast<size_t>(l - 1)];
            }
            const double early = s.sum - lastSum, late = s.sum - firstSum;
            cw[static_cast<size_t>(l)] =
                s.lagged[static_cast<size_t>(l)] - m * (early + late) + (n - double(l)) * m * m;
        }
        if (cw[0] > 0) ++usable;
    }
    if (usable == 0) return none;
    return windowedTime(length, maxLag, [&](int64_t lag) {
        double rho = 0;
        for (const std::vector<double>& cw : c) {
            if (cw[0] > 0) rho += cw[static_cast<size_t>(lag)] / cw[0];
        }
        return rho / usable;
    });
}

}  // namespace tessan::fit
