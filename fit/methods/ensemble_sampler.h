// Posterior sampling by the affine-invariant ensemble sampler of Goodman and Weare
// (Comm. App. Math. Comp. Sci. 5, 65, 2010) with the stretch move.
//
// An ensemble of W walkers moves through the space of the varied parameters. A walker
// X_k proposes Y = X_j + z (X_k - X_j) towards a partner X_j drawn from the other half
// of the ensemble, with z drawn from g(z) ~ 1/sqrt(z) on [1/a, a], and accepts it with
// probability min(1, z^(n-1) p(Y)/p(X_k)). The two halves move in turn, so each walker
// of a half moves against fixed partners. The proposals are evaluated concurrently, a
// block of steps at a time: a move waits only for the two positions it reads, not for
// the whole other half. The prior is uniform inside the bounds: a proposal outside
// them is rejected without evaluating the log-probability.
//
// Walker k's draws at step t come from the stream keyed by (seed, t, k), and its start
// from streams keyed by (seed, attempt, k), so a run depends on the seed, never on the
// number of threads or their timing.
#ifndef TESSAN_FIT_ENSEMBLE_SAMPLER_H
#define TESSAN_FIT_ENSEMBLE_SAMPLER_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/results/autocorrelation.h"

namespace tessan::fit {

struct ParameterBounds {
    double lower = 0;
    double upper = 0;
};

// log p(x) up to a constant, for x with one value per parameter, inside the bounds.
// -inf (or NaN) rejects the point.
// Threads: [any thread, concurrently] with as many calls at once as the runner has
// threads; x is valid for the call.
using LogProbability = std::function<double(const double* x)>;

struct EnsembleOptions {
    int walkers = 32;       // W, even, at least twice the parameters
    int64_t steps = 5000;   // moves of every walker
    int64_t burn = 1000;    // first steps left out of the summaries
    int64_t thin = 1;       // keep every thin-th step after the burn-in
    uint64_t seed = 1;
    double stretch = 2.0;   // a of g(z); 2 is Goodman and Weare's choice

    // Steps kept after burn-in and thinning, and the bytes their positions and
    // log-probabilities take.
    int64_t keptSteps() const;
    double keptBytes(int parameters) const;

    // Why these options cannot sample `parameters` parameters; empty when they can. A
    // kept chain above kKeptChainBytes is refused before any work.
    std::string invalidReason(int parameters) const;
};

// The burn-in when none is given: 1000 steps, at most a quarter of a shorter run.
int64_t defaultBurn(int64_t steps);

// Empty when a burn-in of `burn` steps leaves steps of a run of `steps` to keep; else
// "BURN must be shorter than the STEPS of the run", the names as the front end spells
// them (--burn, burn).
std::string burnProblem(std::string_view burnName, std::string_view stepsName, int64_t burn, int64_t steps);

// The most memory the kept chain may take: 2 GiB.
inline constexpr double kKeptChainBytes = 2.0 * 1024 * 1024 * 1024;

// The start: walkers drawn from independent normal distributions of width `spread`
// around `centre`, redrawn until inside the bounds with a finite log-probability.
struct EnsembleStart {
    std::vector<double> centre;
    std::vector<double> spread;  // > 0 for every parameter
};

struct EnsembleProgress {
    int64_t step = 0;               // steps completed
    int64_t steps = 0;              // steps asked for
    double acceptanceFraction = 0;  // over all moves so far
    double bestLogProbability = 0;  // highest in the chain so far
    double seconds = 0;
};
// Called on the calling thread for every step, in order, as each block of steps ends;
// returning false stops the run after that step. Blocks are kept short enough (about a
// tenth of a second) that a request to stop is seen within a second.
using EnsembleProgressCallback = std::function<bool(const EnsembleProgress&)>;

// Every walker's position after each kept step: burn, burn + thin, burn + 2 thin, ...
// below `steps`. Only these are stored; the steps between them pass through the
// autocorrelation estimate alone.
struct EnsembleChain {
    int walkers = 0;
    int parameters = 0;
    int64_t steps = 0;                  // completed
    int64_t burn = 0, thin = 1;         // which steps are kept
    std::vector<double> positions;      // [kept step][walker][parameter]
    std::vector<double> logProbability; // [kept step][walker]
    // Per parameter, of every step after the burn-in, unthinned, as the run streamed
    // (fit/results/streaming_autocorrelation.h); empty for a chain not sampled here.
    std::vector<AutocorrelationTime> autocorrelation;

    // Whether `step` is one of the kept steps stored here.
    bool holds(int64_t step) const {
        return step >= burn && step < steps && (step - burn) % thin == 0 &&
               static_cast<size_t>(row(step) + 1) * walkers <= logProbability.size();
    }
    // For a step it holds.
    const double* position(int64_t step, int walker) const {
        return positions.data() + (row(step) * walkers + walker) * parameters;
    }
    double logProbabilityAt(int64_t step, int walker) const {
        return logProbability[static_cast<size_t>(row(step) * walkers + walker)];
    }

private:
    int64_t row(int64_t step) const { return (step - burn) / thin; }
};

enum class EnsembleStop { Completed, Interrupted };

// Runs task(0) ... task(count - 1), each once, possibly concurrently, and returns when
// all have finished; the sampler hands it the moves of a block of steps (and the W
// walkers of the start). A task may wait for a task of lower index, so a runner starts
// tasks in index order and never holds one back until a later one has finished (as a
// shared counter that the threads take indices from does). Null runs the tasks one
// after another on the calling thread.
using ParallelFor = std::function<void(size_t count, const std::function<void(size_t)>& task)>;

struct EnsembleRun {
    EnsembleChain chain;
    EnsembleStop stop = EnsembleStop::Completed;
    int64_t evaluations = 0;        // calls of the log-probability, the start included
    double acceptanceFraction = 0;
    double seconds = 0;
};

// Runs the sampler on the calling thread, the walkers' evaluations through `parallel`
// (tasks never throw into it). Throws std::invalid_argument when the options, bounds or start do
// not fit each other (invalidReason says why), std::runtime_error when a walker finds
// no start point with a finite log-probability, and passes on what logProbability throws.
EnsembleRun sampleEnsemble(const LogProbability& logProbability,
                           const std::vector<ParameterBounds>& bounds,
                           const EnsembleStart& start, const EnsembleOptions& options,
                           const ParallelFor& parallel = {},
                           const EnsembleProgressCallback& progress = {});

}  // namespace tessan::fit

#endif
