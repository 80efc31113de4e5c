#include "fit/methods/ensemble_sampler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <exception>
#include <mutex>

#include "fit/methods/keyed_random.h"

namespace tessan::fit {

namespace {

// Start draws use step keys counted down from the top, apart from the steps' own keys.
constexpr uint64_t kStartKey = ~uint64_t{0};
constexpr int kStartAttempts = 1000;

// Box-Muller: one standard normal value from two uniforms.
double standardNormal(KeyedRandom& random) {
    const double u = 1.0 - random.uniform();  // (0, 1]: the logarithm stays finite
    const double v = random.uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

bool inside(const std::vector<ParameterBounds>& bounds, const double* x) {
    for (size_t i = 0; i < bounds.size(); ++i) {
        if (!(x[i] >= bounds[i].lower && x[i] <= bounds[i].upper)) return false;
    }
    return true;
}

// NaN and +inf are no more a density than -inf: both reject.
double sanitised(double logP) {
    return std::isfinite(logP) ? logP : -std::numeric_limits<double>::infinity();
}

void checkInputs(const std::vector<ParameterBounds>& bounds, const EnsembleStart& start,
                 const EnsembleOptions& options) {
    const int n = static_cast<int>(bounds.size());
    std::string why = options.invalidReason(n);
    if (why.empty() && (start.centre.size() != bounds.size() || start.spread.size() != bounds.size()))
        why = "the start has " + std::to_string(start.centre.size()) + " values for " +
              std::to_string(n) + " parameters";
    for (int i = 0; why.empty() && i < n; ++i) {
        const ParameterBounds& b = bounds[static_cast<size_t>(i)];
        if (!(std::isfinite(b.lower) && std::isfinite(b.upper) && b.lower < b.upper))
            why = "parameter " + std::to_string(i) + " needs finite bounds lower < upper";
        else if (!(start.spread[static_cast<size_t>(i)] > 0) ||
                 !std::isfinite(start.spread[static_cast<size_t>(i)]))
            why = "parameter " + std::to_string(i) + " needs a positive start spread";
        else if (!(start.centre[static_cast<size_t>(i)] >= b.lower &&
                   start.centre[static_cast<size_t>(i)] <= b.upper))
            why = "parameter " + std::to_string(i) + " starts outside its bounds";
    }
    if (!why.empty()) throw std::invalid_argument(why);
}

}  // namespace

std::string EnsembleOptions::invalidReason(int parameters) const {
    if (parameters < 1) return "nothing to sample: no parameter is varied";
    if (walkers % 2 != 0 || walkers < 2 * parameters)
        return "walkers must be even and at least twice the " + std::to_string(parameters) +
               " varied parameters (" + std::to_string(2 * parameters) + "), not " +
               std::to_string(walkers);
    if (steps < 1) return "steps must be at least 1";
    if (burn < 0 || burn >= steps)
        return "burn must lie in [0, steps): " + std::to_string(burn) + " of " +
               std::to_string(steps) + " steps";
    if (thin < 1) return "thin must be at least 1";
    if (!(stretch > 1) || !std::isfinite(stretch)) return "the stretch factor must exceed 1";
    return {};
}

EnsembleRun sampleEnsemble(const LogProbability& logProbability,
                           const std::vector<ParameterBounds>& bounds,
                           const EnsembleStart& start, const EnsembleOptions& options,
                           const ParallelFor& parallel, const EnsembleProgressCallback& progress) {
    checkInputs(bounds, start, options);
    const auto began = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    const int n = static_cast<int>(bounds.size());
    const int walkers = options.walkers;
    const int half = walkers / 2;
    const size_t un = static_cast<size_t>(n);

    // A task's exception is kept and rethrown once the batch is over, so the runner
    // never sees one.
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto forEach = [&](size_t count, const std::function<void(size_t)>& task) {
        const auto guarded = [&](size_t i) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
            }
        };
        if (parallel) parallel(count, guarded);
        else for (size_t i = 0; i < count; ++i) guarded(i);
        if (failure) std::rethrow_exception(failure);
    };
    EnsembleRun run;
    EnsembleChain& chain = run.chain;
    chain.walkers = walkers;
    chain.parameters = n;
    chain.positions.reserve(static_cast<size_t>(options.steps) * walkers * un);
    chain.logProbability.reserve(static_cast<size_t>(options.steps) * walkers);

    std::vector<double> current(static_cast<size_t>(walkers) * un);
    std::vector<double> currentLogP(static_cast<size_t>(walkers));
    std::atomic<int64_t> evaluations{0};
    const auto evaluate = [&](const double* x) {
        evaluations.fetch_add(1, std::memory_order_relaxed);
        return sanitised(logProbability(x));
    };

    // The start ball, every walker at once.
    std::vector<char> started(static_cast<size_t>(walkers), 0);
    forEach(static_cast<size_t>(walkers), [&](size_t k) {
        double* x = current.data() + k * un;
        for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
            KeyedRandom random(options.seed, kStartKey - static_cast<uint64_t>(attempt), k);
            for (size_t i = 0; i < un; ++i) x[i] = start.centre[i] + start.spread[i] * standardNormal(random);
            if (!inside(bounds, x)) continue;
            currentLogP[k] = evaluate(x);
            if (std::isfinite(currentLogP[k])) {
                started[k] = 1;
                return;
            }
        }
    });
    if (std::find(started.begin(), started.end(), 0) != started.end())
        throw std::runtime_error("no start point with a finite log-probability was found within " +
                                 std::to_string(kStartAttempts) +
                                 " draws of the start ball; the model may fail near the start");

    const double a = options.stretch;
    std::atomic<int64_t> accepted{0};
    double best = *std::max_element(currentLogP.begin(), currentLogP.end());
    for (int64_t step = 0; step < options.steps; ++step) {
        for (int moving = 0; moving < 2; ++moving) {
            const size_t first = static_cast<size_t>(moving * half);
            const size_t partners = static_cast<size_t>((1 - moving) * half);
            forEach(static_cast<size_t>(half), [&](size_t i) {
                const size_t k = first + i;
                KeyedRandom random(options.seed, static_cast<uint64_t>(step), k);
                const double u = random.uniform();
                const double z = ((a - 1) * u + 1) * ((a - 1) * u + 1) / a;
                const size_t j = partners + random.below(static_cast<uint64_t>(half));
                const double acceptDraw = random.uniform();
                double* x = current.data() + k * un;
                const double* xj = current.data() + j * un;
                std::vector<double> y(un);
                for (size_t p = 0; p < un; ++p) y[p] = xj[p] + z * (x[p] - xj[p]);
                if (!inside(bounds, y.data())) return;
                const double logP = evaluate(y.data());
                const double logAccept = (n - 1) * std::log(z) + logP - currentLogP[k];
                if (std::log(acceptDraw) < logAccept) {
                    std::copy(y.begin(), y.end(), x);
                    currentLogP[k] = logP;
                    accepted.fetch_add(1, std::memory_order_relaxed);
                }
            });
        }
        chain.positions.insert(chain.positions.end(), current.begin(), current.end());
        chain.logProbability.insert(chain.logProbability.end(), currentLogP.begin(),
                                    currentLogP.end());
        chain.steps = step + 1;
        best = std::max(best, *std::max_element(currentLogP.begin(), currentLogP.end()));
        run.acceptanceFraction =
            static_cast<double>(accepted.load()) / (static_cast<double>(chain.steps) * walkers);
        if (progress && !progress({chain.steps, options.steps, run.acceptanceFraction, best, elapsed()})) {
            if (chain.steps < options.steps) run.stop = EnsembleStop::Interrupted;
            break;
        }
    }
    run.evaluations = evaluations.load();
    run.seconds = elapsed();
    return run;
}

}  // namespace tessan::fit
