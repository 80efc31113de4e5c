// The integrated autocorrelation time of an ensemble's chain, accumulated as the chain
// streams past, on every step after the burn-in, however the kept chain is thinned.
//
// Why running lagged sums rather than a kept tail of the chain: the estimate then uses
// the whole run, its cost is a fixed number of multiply-adds per sample (maxLag per
// parameter, small beside a model evaluation) spread over the walkers' threads, and its
// memory is bounded and known before the run. For each walker and parameter it keeps
//   S(l) = sum_t y_t y_(t+l) for l = 0 .. maxLag, the sum of y, and the first and last
//   maxLag values,
// with y the value less the walker's first one (so that the sums do not cancel for a
// parameter far from zero). At the end c(l) = sum_t (y_t - m)(y_(t+l) - m) follows
// exactly from these, and the window of autocorrelation.h is applied to the walkers'
// mean rho(l) = c(l) / c(0): the same estimate as on the whole unthinned series, as long
// as the window fits within maxLag lags. A longer correlation leaves the estimate marked
// unreliable.
#ifndef TESSAN_FIT_RESULTS_STREAMING_AUTOCORRELATION_H
#define TESSAN_FIT_RESULTS_STREAMING_AUTOCORRELATION_H

#include <cstdint>
#include <vector>

#include "fit/results/autocorrelation.h"

namespace tessan::fit {

// Lags kept at most, and the memory the sums may take: the lags shrink for ensembles of
// many walkers and parameters. Within these, a series of `length` steps keeps lags up
// to length / 10 (and two more): a reliable time (length >= 50 tau) has its window near
// 5 tau, so longer lags could only serve an estimate marked unreliable anyway, and each
// lag costs a multiply-add per sample.
inline constexpr int64_t kStreamedLags = 1000;
inline constexpr int64_t kStreamedBytes = int64_t(256) << 20;
// Walkers whose series enter the estimate: more add little to an average of rho over
// walkers, and would only cost memory.
inline constexpr int kStreamedWalkers = 64;

class StreamingAutocorrelation {
public:
    StreamingAutocorrelation() = default;
    // For series of at most `length` steps.
    StreamingAutocorrelation(int walkers, int parameters, int64_t length);

    // [one thread per walker at a time; walkers concurrently] Appends walker w's next
    // position (one value per parameter); walkers beyond kStreamedWalkers are ignored.
    void add(int walker, const double* x);

    int64_t maxLag() const { return maxLag_; }
    // Per parameter, of the steps added so far.
    AutocorrelationTime time(int parameter) const;

private:
    struct Series {
        int64_t count = 0;
        double reference = 0, sum = 0;
        std::vector<double> first, lagged;
        // The latest values, newest first: recent[head + l - 1] = y_(count - l) for
        // l = 1 .. min(count, maxLag), in 2 maxLag places so that they stay contiguous
        // (one copy every maxLag steps instead of a modulo per lag).
        std::vector<double> recent;
        size_t head = 0;
    };
    Series& series(int walker, int parameter) { return series_[static_cast<size_t>(walker * parameters_ + parameter)]; }
    const Series& series(int walker, int parameter) const {
        return series_[static_cast<size_t>(walker * parameters_ + parameter)];
    }

    int walkers_ = 0, parameters_ = 0;
    int64_t maxLag_ = 0;
    std::vector<Series> series_;  // [walker][parameter]
};

}  // namespace tessan::fit

#endif
