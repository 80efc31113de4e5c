// How many threads a batch computation is spread over: the thread rule decides whether
// a call may be split at all, and the estimated work sizes the team.
#ifndef TESSAN_DRIVERS_THREAD_RULE_H
#define TESSAN_DRIVERS_THREAD_RULE_H

#include <cmath>
#include <cstdint>

namespace tessan {

// Below about 641 * n^-0.73547 + 3.382 points for n layers a job is cheaper on one
// thread than the cost of handing it out. `layers` is entry 0 of the coefficient wave
// as stored (not truncated); a NaN threshold (negative layers) spreads the job.
inline int64_t threadCount(double layers, int64_t points, int32_t processors) {
    const double threshold = 641 * std::pow(layers, -0.73547) + 3.382;
    if (threshold > static_cast<double>(points)) return 1;
    return processors;
}

// Each thread of a team gets at least this much estimated work. Posting a call for the
// workers costs the calling thread under a microsecond, a worker that is watching joins
// within about one more, and its first share runs slower while it fetches the call's
// data from the caller's cache: a share much shorter than this makes the call slower
// rather than faster.
constexpr double kMinimumNanosecondsPerThread = 4000;

// The team for a call that may use up to `allowed` threads (the thread rule's count)
// and whose kernels are estimated at `nanoseconds` on one thread: as many threads as
// get kMinimumNanosecondsPerThread each, at least 1 and at most `allowed`.
int64_t teamSize(int64_t allowed, double nanoseconds);

#ifdef TESSAN_FAULT_INJECTION
namespace fault_injection {
// true: every team gets the thread rule's full count, however little work the call
// is, so that small test fixtures run on the workers. false restores the sizing.
void spreadRegardlessOfWork(bool on);
}  // namespace fault_injection
#endif

}  // namespace tessan

#endif
