// A series of curves of one sample (a kinetic or temperature run) fitted one curve at a
// time with the same model and the same varied parameters. Each curve is its own
// problem; the series only decides where each fit starts and where it runs:
// - warm start: in the order given, each fit from the previous fit's varied values
//   (the last fit that did not fail), each fit on the whole team of threads;
// - independent: every fit from its own problem's values, several fits at once, each
//   on one thread, since one 260-point fit cannot keep more than one processor busy.
// A fit that fails or stops at its limit is marked in its summary and the series goes
// on, unless `strict`, which leaves the curves after it (warm start) or those not yet
// started (independent) unfitted.
#ifndef TESSAN_FIT_METHODS_SERIES_FIT_H
#define TESSAN_FIT_METHODS_SERIES_FIT_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/problem/problem.h"
#include "fit/results/summary.h"
#include "standin/standin_host.h"

namespace tessan::fit {

// One fit of the series: `start` holds the varied values to start from (empty: the
// problem's own). [any thread; several at once for independent fits, each with its own
// evaluator]
using SeriesMethod = std::function<Summary(const Evaluator& evaluator, const std::vector<double>& start)>;

enum class SeriesStart { WarmStart, Independent };

struct SeriesFitOptions {
    SeriesStart start = SeriesStart::WarmStart;
    // The team: for independent fits how many run at once, for warm starts the threads
    // of each fit's evaluator. <= 0: one per processor.
    int threads = 0;
    bool strict = false;
    // Raised by the caller (Ctrl-C) to leave the curves not yet started unfitted; a
    // running fit is stopped through its method's own progress callback.
    const std::atomic<bool>* stop = nullptr;
    // [under a lock, one call at a time, from any thread] After each curve's fit.
    std::function<void(size_t curve, const Summary& summary)> finished;
};

struct SeriesCurveFit {
    bool fitted = false;  // false: not started (strict, or stopped)
    Summary summary;
};

// True when the fit gave values that another fit may start from and that a table may
// show: it converged or stopped at its limit or on request.
bool hasValues(const Summary& summary);

// The problems must have the same varied parameters in the same order (the same model
// and --vary); each must outlive the call. Returns one entry per problem, in order.
std::vector<SeriesCurveFit> fitSeries(const standin::Plugin& plugin,
                                      const std::vector<const Problem*>& problems,
                                      const SeriesMethod& method, const SeriesFitOptions& options);

}  // namespace tessan::fit

#endif
