/*
 * Fits a list of curves either one after another or several at once, and returns one entry per
 * problem in input order. The warm route carries the last usable summary forward as the next
 * start, so its order matters. The independent route hands the curves to a task pool, which shares
 * the result list, a failure flag and a lock. Both test for a stop before a curve starts, and
 * entries left out keep `fitted` false.
 */
#include "fit/methods/series_fit.h"

#include <algorithm>
#include <mutex>

#include "fit/evaluation/task_pool.h"
#include "fit/problem/count_limits.h"

namespace tessan::fit {

namespace {

bool stopRequested(const SeriesFitOptions& options) {
    return options.stop != nullptr && options.stop->load(std::memory_order_relaxed);
}

// Limits and interruptions count here as well as failures, so `strict` ends a series on them even
// when hasValues accepts the summary.
bool ended(const Summary& summary) { return summary.stop != StopReason::Converged; }

// The previous fit's varied values as the next one's start, inside the next one's
// bounds (the same --vary gives the same bounds; a clamp keeps a start feasible anyway).
std::vector<double> warmStart(const Summary& previous, const Evaluator& next) {
    std::vector<double> start;
    // `varied[k]` finds the value in the full list, while the bounds are indexed by k itself, so
    // both fits must vary equally many parameters; fitWarm compares the counts first.
    for (size_t k = 0; k < previous.varied.size(); ++k)
        start.push_back(std::clamp(previous.values[previous.varied[k]], next.lower()[k],
                                   next.upper()[k]));
    return start;
}

std::vector<SeriesCurveFit> fitWarm(const standin::Plugin& plugin,
                                    const std::vector<const Problem*>& problems,
                                    const SeriesMethod& method, const SeriesFitOptions& options) {
    std::vector<SeriesCurveFit> fits(problems.size());
    const Summary* last = nullptr;  // the last fit with values
    for (size_t c = 0; c < problems.size(); ++c) {
        if (stopRequested(options)) break;
        Evaluator evaluator(plugin, *problems[c], options.threads);
        std::vector<double> start;
        if (last != nullptr && last->varied.size() == evaluator.variedCount())
            start = warmStart(*last, evaluator);
        fits[c].summary = method(evaluator, start);
        fits[c].fitted = true;
        if (options.finished) options.finished(c, fits[c].summary);
        // The pointer stays valid because `fits` has its full length from the start. After a
        // failed curve `last` keeps the earlier one: if curve 1 fails, curve 2 starts from curve
        // 0.
        if (hasValues(fits[c].summary)) last = &fits[c].summary;
        if (options.strict && ended(fits[c].summary)) break;
    }
    return fits;
}

std::vector<SeriesCurveFit> fitIndependent(const standin::Plugin& plugin,
                                           const std::vector<const Problem*>& problems,
                                           const SeriesMethod& method,
                                           const SeriesFitOptions& options) {
    std::vector<SeriesCurveFit> fits(problems.size());
    const int threads = options.threads > 0 ? options.threads : processorCount();
    // No more workers than curves: 8 threads for 3 problems make a pool of 3.
    TaskPool pool(static_cast<int>(std::min<size_t>(static_cast<size_t>(threads), problems.size())));
    std::mutex lock;  // over `finished` and `failed`
    std::atomic<bool> failed{false};
    pool.run(problems.size(), [&](size_t c) {
        if (stopRequested(options) || (options.strict && failed.load())) return;
        Evaluator evaluator(plugin, *problems[c], 1);
        Summary summary = method(evaluator, {});
        // Taken after the fit, so that fits overlap and only storing and reporting wait for one
        // another.
        const std::lock_guard<std::mutex> hold(lock);
        fits[c].summary = std::move(summary);
        fits[c].fitted = true;
        if (ended(fits[c].summary)) failed = true;
        if (options.finished) options.finished(c, fits[c].summary);
    });
    return fits;
}

}  // namespace

bool hasValues(const Summary& summary) {
    return summary.stop != StopReason::Failed && !summary.values.empty();
}

std::vector<SeriesCurveFit> fitSeries(const standin::Plugin& plugin,
                                      const std::vector<const Problem*>& problems,
                                      const SeriesMethod& method, const SeriesFitOptions& options) {
    if (problems.empty()) return {};
    return options.start == SeriesStart::WarmStart ? fitWarm(plugin, problems, method, options)
                                                   : fitIndependent(plugin, problems, method, options);
}

}  // namespace tessan::fit
