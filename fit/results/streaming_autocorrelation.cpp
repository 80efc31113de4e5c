/*
 * Accumulates lagged products of each walker's parameter series as steps arrive and turns them
 * into an autocorrelation time on request. The constructor fixes the number of lags and sizes the
 * buffers, add() updates the sums of one walker, and time() rebuilds the centred sums and gives
 * their mean over walkers to windowedTime. add() writes only to its own walker's series, which is
 * what allows concurrent walkers; time() reads them all, so it must not overlap with add().
 */
#include "fit/results/streaming_autocorrelation.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace tessan::fit {

StreamingAutocorrelation::StreamingAutocorrelation(int walkers, int parameters, int64_t length)
    : walkers_(std::min(walkers, kStreamedWalkers)), parameters_(parameters) {
    // Four arrays of maxLag doubles per series.
    const int64_t seriesCount = std::max<int64_t>(1, int64_t(walkers_) * parameters_);
    const auto usefulLags = static_cast<int64_t>(
        static_cast<double>(length) * kAutocorrelationWindowFactor / kAutocorrelationLengthFactor) + 2;
    // The tightest of three limits holds. For 64 walkers and 200 parameters there are 12800
    // series, and 256 MiB / (32 x 12800) leaves 655 lags. The lower bound of 1 keeps the buffers
    // from being empty.
    maxLag_ = std::clamp<int64_t>(std::min({kStreamedBytes / (4 * 8 * seriesCount), kStreamedLags, usefulLags}),
                                  1, kStreamedLags);
    series_.resize(static_cast<size_t>(seriesCount));
    for (Series& s : series_) {
        s.first.reserve(static_cast<size_t>(maxLag_));
        s.recent.assign(static_cast<size_t>(2 * maxLag_), 0.0);
        s.lagged.assign(static_cast<size_t>(maxLag_ + 1), 0.0);
        // Values are written downwards from the middle, so the first maxLag of them fit before
        // anything has to be moved.
        s.head = static_cast<size_t>(maxLag_);
    }
}

namespace {

// lagged[l] += y previous[l] for l < count: the arrays do not overlap, which lets the
// compiler use vector lanes.
void accumulate(double y, const double* __restrict previous, size_t count, double* __restrict lagged) {
    for (size_t l = 0; l < count; ++l) lagged[l] += y * previous[l];
}

}  // namespace

void StreamingAutocorrelation::add(int walker, const double* x) {
    if (walker >= walkers_) return;
    const size_t lags = static_cast<size_t>(maxLag_);
    for (int p = 0; p < parameters_; ++p) {
        Series& s = series(walker, p);
        // The first value becomes the origin of the series, so y is 0 for it.
        if (s.count == 0) s.reference = x[p];
        const double y = x[p] - s.reference;
        const size_t reach = static_cast<size_t>(std::min<int64_t>(s.count, maxLag_));
        s.lagged[0] += y * y;
        // Runs before y is stored: recent[head] is still the previous value and belongs to lag 1,
        // hence the offset into lagged.
        accumulate(y, s.recent.data() + s.head, reach, s.lagged.data() + 1);
        // The lower half is full and holds the newest maxLag values; moving them up frees it
        // again. With maxLag 3, head goes 3, 2, 1, 0, then places 0 to 2 are copied to 3 to 5 and
        // head returns to 3.
        if (s.head == 0) {
            std::copy(s.recent.begin(), s.recent.begin() + static_cast<std::ptrdiff_t>(lags),
                      s.recent.begin() + static_cast<std::ptrdiff_t>(lags));
            s.head = lags;
        }
        s.recent[--s.head] = y;
        if (s.first.size() < lags) s.first.push_back(y);
        s.sum += y;
        ++s.count;
    }
}

AutocorrelationTime StreamingAutocorrelation::time(int parameter) const {
    AutocorrelationTime none;
    none.steps = std::numeric_limits<double>::quiet_NaN();
    // Walker 0 stands for all: the walkers must have received the same number of steps when this
    // is called.
    const int64_t length = walkers_ > 0 ? series(0, parameter).count : 0;
    if (length < 2) return none;
    // No lag reaches beyond the series, so first and recent hold all the values the loop below
    // subtracts.
    const int64_t maxLag = std::min(maxLag_, length - 1);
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
        for (int64_t l = 0; l <= maxLag; ++l) {
            if (l > 0) {
                lastSum += s.recent[s.head + static_cast<size_t>(l - 1)];
                firstSum += s.first[static_cast<size_t>(l - 1)];
            }
            // For y = 0, 1, 2 (m = 1) and l = 1: early = 3 - 2 = 1, late = 3 - 0 = 3, and c(1) = 2
            // - 1 x 4 + 2 x 1 = 0, the same as (-1)(0) + (0)(1).
            const double early = s.sum - lastSum, late = s.sum - firstSum;
            cw[static_cast<size_t>(l)] =
                s.lagged[static_cast<size_t>(l)] - m * (early + late) + (n - double(l)) * m * m;
        }
        // A walker that never moved has c(0) = 0 and no defined rho, so it is left out of the
        // mean.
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
