#include "fit/methods/ensemble_sampler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <exception>
#include <mutex>
#include <thread>

#include "fit/methods/keyed_random.h"
#include "fit/results/streaming_autocorrelation.h"

namespace tessan::fit {

namespace {

// Start draws use step keys counted down from the top, apart from the steps' own keys.
constexpr uint64_t kStartKey = ~uint64_t{0};
constexpr int kStartAttempts = 1000;
// Moves handed to the threads at once at most: several steps of a typical ensemble, so
// that the threads wait for each other once per block rather than once per half step.
// Progress and Ctrl-C are seen when a block ends, so a block that takes longer than
// kBlockSeconds is halved for the next (down to one step) and one much shorter doubled
// again; the chain does not depend on how the steps are cut into blocks.
constexpr int64_t kTasksPerBlock = 512;
constexpr double kBlockSeconds = 0.1;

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

int64_t EnsembleOptions::keptSteps() const {
    return steps > burn && thin > 0 ? (steps - burn + thin - 1) / thin : 0;
}

double EnsembleOptions::keptBytes(int parameters) const {
    return static_cast<double>(keptSteps()) * walkers * (parameters + 1.0) * sizeof(double);
}

int64_t defaultBurn(int64_t steps) { return std::min<int64_t>(EnsembleOptions().burn, steps / 4); }

std::string burnProblem(std::string_view burnName, std::string_view stepsName, int64_t burn, int64_t steps) {
    if (burn < steps) return "";
    return std::string(burnName) + " must be shorter than the " + std::string(stepsName) + " of the run";
}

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
    if (keptBytes(parameters) > kKeptChainBytes) {
        char gib[32];
        std::snprintf(gib, sizeof gib, "%.3g", keptBytes(parameters) / (1024.0 * 1024 * 1024));
        return "the kept chain (" + std::to_string(keptSteps()) + " steps of " +
               std::to_string(walkers) + " walkers) would take " + gib +
               " GiB, above the limit of 2 GiB; raise thin or lower steps";
    }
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
    chain.burn = options.burn;
    chain.thin = options.thin;
    // Only the kept steps are stored, within the limit invalidReason checked.
    chain.positions.reserve(static_cast<size_t>(options.keptSteps()) * walkers * un);
    chain.logProbability.reserve(static_cast<size_t>(options.keptSteps()) * walkers);
    StreamingAutocorrelation correlation(walkers, n, options.steps - options.burn);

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

    // Walker k's move at step t reads its own position after step t - 1 and its
    // partner's: after step t - 1 for the first half, after step t for the second. Each
    // move is one task of a block of steps, handed out step by step and within a step
    // the first half before the second; a task waits only for the moves it reads, which
    // are handed out before it, so the halves and steps of a block overlap instead of
    // waiting for each other at every half step. The moves and draws are those of
    // moving half by half.
    const double a = options.stretch;
    double best = *std::max_element(currentLogP.begin(), currentLogP.end());
    // The steps of the block in flight: row 0 holds every walker after the step before
    // the block (the start for the first), row 1 + (t - first) after step t.
    const int64_t maxBlockSteps = std::max<int64_t>(1, kTasksPerBlock / walkers);
    const size_t rowValues = static_cast<size_t>(walkers) * un;
    std::vector<double> blockPositions(static_cast<size_t>(maxBlockSteps + 1) * rowValues);
    std::vector<double> blockLogP(static_cast<size_t>(maxBlockSteps + 1) * walkers);
    std::copy(current.begin(), current.end(), blockPositions.begin());
    std::copy(currentLogP.begin(), currentLogP.end(), blockLogP.begin());
    int64_t first = 0;  // the block's first step
    const auto positionAfter = [&](int64_t t, size_t k) -> double* {
        return blockPositions.data() + static_cast<size_t>(t - first + 1) * rowValues + k * un;
    };
    const auto logPAfter = [&](int64_t t, size_t k) -> double& {
        return blockLogP[static_cast<size_t>(t - first + 1) * walkers + k];
    };
    int64_t blockSteps = maxBlockSteps;
    const size_t blockTasks = static_cast<size_t>(maxBlockSteps) * walkers;
    std::unique_ptr<std::atomic<bool>[]> moved(new std::atomic<bool>[blockTasks]);
    std::vector<char> acceptedMove(blockTasks);
    // A move's slot in the block is (step - first) walkers + k. The moves are handed
    // out in `order`: within each half, those whose partner was handed out earliest
    // come first, so that a move seldom waits for its partner's.
    std::vector<size_t> order(blockTasks), handedOutAt(blockTasks), partnerOf(blockTasks), byPartner;
    std::vector<size_t> partnerTurn(static_cast<size_t>(walkers));
    int64_t acceptedSoFar = 0;
    while (first < options.steps) {
        const auto blockStarted = std::chrono::steady_clock::now();
        const int64_t steps = std::min(blockSteps, options.steps - first);
        for (int64_t i = 0; i < steps * walkers; ++i) moved[static_cast<size_t>(i)].store(false, std::memory_order_relaxed);
        // Each move's partner, from the move's own draws (the second of its stream).
        for (int64_t t = 0; t < steps; ++t) {
            for (size_t k = 0; k < static_cast<size_t>(walkers); ++k) {
                KeyedRandom random(options.seed, static_cast<uint64_t>(first + t), k);
                random.uniform();
                partnerOf[static_cast<size_t>(t * walkers) + k] =
                    (k >= static_cast<size_t>(half) ? 0 : static_cast<size_t>(half)) +
                    random.below(static_cast<uint64_t>(half));
            }
        }
        size_t handedOut = 0;
        for (int64_t t = 0; t < steps; ++t) {
            for (int moving = 0; moving < 2; ++moving) {
                // When each move's partner is handed out: 0 for moves of earlier blocks.
                const int64_t partnerStep = moving == 1 ? t : t - 1;
                byPartner.clear();
                for (size_t k = static_cast<size_t>(moving * half); k < static_cast<size_t>((moving + 1) * half); ++k) {
                    const size_t j = partnerOf[static_cast<size_t>(t * walkers) + k];
                    partnerTurn[k] = partnerStep < 0 ? 0 : 1 + handedOutAt[static_cast<size_t>(partnerStep * walkers) + j];
                    byPartner.push_back(k);
                }
                std::stable_sort(byPartner.begin(), byPartner.end(),
                                 [&](size_t x, size_t y) { return partnerTurn[x] < partnerTurn[y]; });
                for (size_t k : byPartner) {
                    const size_t slot = static_cast<size_t>(t * walkers) + k;
                    order[handedOut] = slot;
                    handedOutAt[slot] = handedOut++;
                }
            }
        }
        // Moved in this block and not yet finished: wait. Earlier blocks are complete.
        const auto awaitMove = [&](int64_t t, size_t k) {
            if (t < first) return;
            const std::atomic<bool>& flag = moved[static_cast<size_t>((t - first) * walkers) + k];
            while (!flag.load(std::memory_order_acquire)) std::this_thread::yield();
        };
        forEach(static_cast<size_t>(steps * walkers), [&](size_t task) {
            const size_t slot = order[task];
            const int64_t step = first + static_cast<int64_t>(slot) / walkers;
            const size_t k = slot % static_cast<size_t>(walkers);
            const bool secondHalf = k >= static_cast<size_t>(half);
            // Marks the move done however the task ends, so that no later task waits
            // for it for ever when the log-probability throws.
            struct Done {
                std::atomic<bool>& flag;
                ~Done() { flag.store(true, std::memory_order_release); }
            } done{moved[slot]};
            KeyedRandom random(options.seed, static_cast<uint64_t>(step), k);
            const double u = random.uniform();
            const double z = ((a - 1) * u + 1) * ((a - 1) * u + 1) / a;
            const size_t j = (secondHalf ? 0 : half) + random.below(static_cast<uint64_t>(half));
            const double acceptDraw = random.uniform();
            awaitMove(step - 1, k);
            const int64_t partnerStep = secondHalf ? step : step - 1;
            awaitMove(partnerStep, j);
            const double* x = positionAfter(step - 1, k);
            const double* xj = positionAfter(partnerStep, j);
            const double logPx = logPAfter(step - 1, k);
            double* next = positionAfter(step, k);
            double& nextLogP = logPAfter(step, k);
            std::copy(x, x + un, next);
            nextLogP = logPx;
            acceptedMove[slot] = 0;
            std::vector<double> y(un);
            for (size_t p = 0; p < un; ++p) y[p] = xj[p] + z * (x[p] - xj[p]);
            if (!inside(bounds, y.data())) return;
            const double logP = evaluate(y.data());
            const double logAccept = (n - 1) * std::log(z) + logP - logPx;
            if (std::log(acceptDraw) < logAccept) {
                std::copy(y.begin(), y.end(), next);
                nextLogP = logP;
                acceptedMove[slot] = 1;
            }
        });
        bool stopped = false;
        int64_t done = 0;  // steps of the block that count: all, or up to a stop
        for (int64_t step = first; step < first + steps && !stopped; ++step) {
            const size_t row = static_cast<size_t>(step - first) * walkers;
            acceptedSoFar += std::count(acceptedMove.begin() + row, acceptedMove.begin() + row + walkers, 1);
            chain.steps = step + 1;
            ++done;
            const double* logP = &logPAfter(step, 0);
            best = std::max(best, *std::max_element(logP, logP + walkers));
            run.acceptanceFraction = static_cast<double>(acceptedSoFar) / (static_cast<double>(chain.steps) * walkers);
            if (progress && !progress({chain.steps, options.steps, run.acceptanceFraction, best, elapsed()})) {
                if (chain.steps < options.steps) run.stop = EnsembleStop::Interrupted;
                stopped = true;
            }
        }
        // Every step after the burn-in into the autocorrelation sums, walker by walker in
        // step order; the kept ones into the chain.
        const int64_t firstCounted = std::max(first, options.burn);
        if (firstCounted < first + done) {
            forEach(static_cast<size_t>(walkers), [&](size_t k) {
                for (int64_t step = firstCounted; step < first + done; ++step)
                    correlation.add(static_cast<int>(k), positionAfter(step, k));
            });
        }
        for (int64_t step = firstCounted; step < first + done; ++step) {
            if ((step - options.burn) % options.thin != 0) continue;
            const double* row = positionAfter(step, 0);
            chain.positions.insert(chain.positions.end(), row, row + rowValues);
            const double* logP = &logPAfter(step, 0);
            chain.logProbability.insert(chain.logProbability.end(), logP, logP + walkers);
        }
        if (stopped) break;
        // The block's last step starts the next.
        std::copy(positionAfter(first + steps - 1, 0), positionAfter(first + steps - 1, 0) + rowValues,
                  blockPositions.begin());
        std::copy(&logPAfter(first + steps - 1, 0), &logPAfter(first + steps - 1, 0) + walkers, blockLogP.begin());
        first += steps;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - blockStarted).count();
        if (seconds > kBlockSeconds) blockSteps = std::max<int64_t>(1, blockSteps / 2);
        else if (seconds < 0.25 * kBlockSeconds) blockSteps = std::min(maxBlockSteps, 2 * blockSteps);
    }
    for (int p = 0; p < n; ++p) chain.autocorrelation.push_back(correlation.time(p));
    run.evaluations = evaluations.load();
    run.seconds = elapsed();
    return run;
}

}  // namespace tessan::fit
