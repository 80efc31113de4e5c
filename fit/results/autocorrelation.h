// The integrated autocorrelation time of an ensemble's chain, the number of steps
// between effectively independent samples.
//
// For one parameter, the normalised autocorrelation function rho(t) of each walker's
// series is averaged over the walkers, and tau(M) = 1 + 2 sum_{t=1}^{M} rho(t) is cut
// at the smallest window M >= c tau(M) (Sokal's automatic windowing, c = 5). The
// estimate is trusted when such a window exists and the series is at least 50 tau long;
// shorter chains underestimate tau.
//
// rho(t) is summed directly, lag by lag, only as far as the window needs: that is
// O(length x window) per walker, cheaper than a transform for the chains sampled here
// and free of another library.
#ifndef TESSAN_FIT_AUTOCORRELATION_H
#define TESSAN_FIT_AUTOCORRELATION_H

#include <cstdint>
#include <functional>
#include <vector>

namespace tessan::fit {

struct AutocorrelationTime {
    double steps = 0;       // tau in steps of the series; NaN for a constant series
    int64_t window = 0;     // M
    bool reliable = false;  // a window was found and the series is >= 50 tau long
};

inline constexpr double kAutocorrelationWindowFactor = 5;
inline constexpr double kAutocorrelationLengthFactor = 50;

// series[w * length + t]: walker w's value at step t.
AutocorrelationTime integratedAutocorrelationTime(const std::vector<double>& series, int walkers,
                                                  int64_t length);

// The windowing above for a series of `length` steps whose walker-averaged rho(lag) is
// known for lags 1 .. maxLag: tau(M) summed until M >= c tau(M); no window within
// maxLag lags leaves the estimate unreliable.
AutocorrelationTime windowedTime(int64_t length, int64_t maxLag,
                                 const std::function<double(int64_t lag)>& meanRho);

}  // namespace tessan::fit

#endif
