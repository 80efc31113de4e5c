/*
 * Minimises chi^2 by evolving a population of parameter vectors between the bounds, then refines
 * the best one with a local fit. Once the options pass their check, the starting population is
 * scored; each generation then builds its trials from the unchanged population, scores them in
 * parallel and lets a trial replace only its own parent. Search and polish share one evaluation
 * budget, measured from the evaluator's counter at entry. A plug-in failure ends the search,
 * whereas a point whose chi^2 is infinite merely loses the comparison.
 */
#include "fit/methods/differential_evolution.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "fit/results/covariance.h"
#include "fit/methods/keyed_random.h"
#include "fit/methods/levenberg_marquardt.h"

namespace tessan::fit {

namespace {

// Streams of keyed draws: generation g >= 1 draws its trials from stream g; the
// starting population from these two.
constexpr uint64_t kStartStream = 0;
// The top bit keeps these keys apart from the generation numbers, which are non-negative ints, and
// the dimension in the low bits gives each parameter its own shuffle.
constexpr uint64_t kStrataStream = uint64_t(1) << 63;  // | dimension

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

struct Population {
    size_t size = 0, dimensions = 0;
    std::vector<double> x;       // size x dimensions, row-major
    std::vector<double> energy;  // chi^2, +inf where the model failed
    // Points into x, so it holds only until x is resized. With 3 dimensions, member 2 begins at
    // x[6].
    double* member(size_t i) { return x.data() + i * dimensions; }
    // Ties go to the lowest index; if every energy is infinite the answer is member 0.
    size_t best() const {
        size_t best = 0;
        for (size_t i = 1; i < size; ++i) {
            if (energy[i] < energy[best]) best = i;
        }
        return best;
    }
    // Spread of chi^2 below `tolerance` of its mean, every member finite.
    bool converged(double tolerance) const {
        double sum = 0.0;
        for (double e : energy) {
            if (!std::isfinite(e)) return false;
            sum += e;
        }
        const double mean = sum / double(size);
        double square = 0.0;
        for (double e : energy) square += (e - mean) * (e - mean);
        // Multiplying by the mean instead of dividing lets energies that are all 0 pass as 0 <= 0.
        // Energies 99 and 101 have mean 100 and deviation 1, so a tolerance of 1e-3, which allows
        // 0.1, is not met.
        return std::sqrt(square / double(size)) <= tolerance * std::fabs(mean);
    }
};

// Latin hypercube: each dimension's range cut into `size` strata, every stratum used
// once, a uniform point inside each; member 0 is the start instead.
void seedPopulation(const Evaluator& evaluator, uint64_t seed, Population* population) {
    const size_t n = population->size, p = population->dimensions;
    std::vector<std::vector<size_t>> strata(p, std::vector<size_t>(n));
    for (size_t j = 0; j < p; ++j) {
        std::iota(strata[j].begin(), strata[j].end(), size_t(0));
        KeyedRandom random(seed, kStrataStream | j, 0);
        // Fisher-Yates shuffle, independent per dimension, so strata are paired at random across
        // parameters. The population check in valid() keeps n above 0, without which n - 1 would
        // wrap.
        for (size_t i = n - 1; i > 0; --i) std::swap(strata[j][i], strata[j][random.below(i + 1)]);
    }
    const std::vector<double> start = evaluator.start();
    for (size_t i = 0; i < n; ++i) {
        KeyedRandom random(seed, kStartStream, i);
        double* member = population->member(i);
        for (size_t j = 0; j < p; ++j) {
            const double lo = evaluator.lower()[j], hi = evaluator.upper()[j];
            // With n = 10, stratum 3 and a draw of 0.5 give u = 0.35, which bounds of 20 and 40
            // turn into 27. Member 0 uses up a stratum too, although the start replaces its point.
            const double u = (double(strata[j][i]) + random.uniform()) / double(n);
            member[j] = i == 0 ? start[j] : lo + u * (hi - lo);
        }
    }
}

// rand/1/bin: the mutant a + F (b - c) of three other distinct members, crossed with
// the parent entry by entry; an entry beyond a bound goes halfway from the parent to it.
void makeTrial(const Evaluator& evaluator, const DifferentialEvolutionOptions& options,
               Population& population, uint64_t generation, size_t i, double* trial) {
    const size_t n = population.size, p = population.dimensions;
    KeyedRandom random(options.seed, generation, i);
    size_t r[3];
    for (int k = 0; k < 3; ++k) {
        bool fresh = false;
        // Redraws until the index differs from the parent and from the earlier picks. This needs
        // at least four members to end, which the minimum of 5 in valid() provides.
        while (!fresh) {
            r[k] = random.below(n);
            fresh = r[k] != i;
            for (int l = 0; l < k; ++l) fresh = fresh && r[k] != r[l];
        }
    }
    const double weight =
        options.weightLow + (options.weightHigh - options.weightLow) * random.uniform();
    // This entry comes from the mutant whatever the draws say, so even a crossover of 0 changes
    // one parameter's source.
    const size_t always = random.below(p);
    const double* parent = population.member(i);
    const double *a = population.member(r[0]), *b = population.member(r[1]),
                 *c = population.member(r[2]);
    for (size_t j = 0; j < p; ++j) {
        // The draw stands first in the condition so that each entry consumes exactly one number.
        // Testing j == always first would skip a draw and shift the later ones, changing the
        // result for a given seed.
        const bool cross = random.uniform() < options.crossover || j == always;
        double value = cross ? a[j] + weight * (b[j] - c[j]) : parent[j];
        const double lo = evaluator.lower()[j], hi = evaluator.upper()[j];
        // Keeps the trial within the bounds as long as the parent is: for a lower bound of 0, a
        // parent at 4 and a mutant at -3 give 2.
        if (value < lo) value = 0.5 * (parent[j] + lo);
        if (value > hi) value = 0.5 * (parent[j] + hi);
        trial[j] = value;
    }
}

// Energies of `count` members of `points` concurrently; false with the failure when the
// plug-in failed on any.
bool evaluateAll(const Evaluator& evaluator, size_t count, size_t dimensions,
                 const std::vector<double>& points, std::vector<double>* energies,
                 Evaluation* failure) {
    // Each task writes only its own outcome and energy slot and has its own scratch buffer, so the
    // tasks need no lock here. `energies` must already hold `count` entries.
    std::vector<Evaluation> outcomes(count);
    evaluator.parallel(count, [&](size_t i) {
        std::vector<double> scratch(evaluator.residualCount());
        (*energies)[i] = evaluator.chiSquared(points.data() + i * dimensions, scratch.data(),
                                              &outcomes[i]);
    });
    // Scanned in index order after the whole batch, so the failure reported is that of the lowest
    // member, not of whichever thread failed first.
    for (const Evaluation& outcome : outcomes) {
        if (outcome.status == Evaluation::Status::PluginFailed) {
            *failure = outcome;
            return false;
        }
    }
    return true;
}

}  // namespace

int DifferentialEvolutionOptions::members(size_t varied) const {
    return population > 0 ? population : 15 * static_cast<int>(varied);
}

bool DifferentialEvolutionOptions::valid(size_t varied, std::string* why) const {
    if (members(varied) < 5) {
        *why = "the population needs at least 5 members";
        return false;
    }
    // The starting population is scored without looking at the budget, so this check is what keeps
    // that first round within the limit.
    if (maxEvaluations < members(varied)) {
        *why = "the evaluation limit must allow at least one population";
        return false;
    }
    // The ranges are written as negated conditions so that a NaN, which fails every comparison, is
    // refused as well.
    if (!(crossover >= 0 && crossover <= 1) || !(weightLow > 0 && weightLow <= weightHigh) ||
        !(weightHigh <= 2) || !(tolerance >= 0)) {
        *why = "the crossover must lie in [0, 1], the weights in (0, 2], the tolerance >= 0";
        return false;
    }
    if (maxGenerations < 1) {
        *why = "the generation limit must be at least 1";
        return false;
    }
    return true;
}

Summary fitDifferentialEvolution(const Evaluator& evaluator,
                                 const DifferentialEvolutionOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    // The evaluator's counter may already have advanced before this fit, so usage is always taken
    // as a difference from here.
    const int64_t before = evaluator.evaluations();
    Summary summary;
    summary.method = "de";
    summary.threads = evaluator.threads();
    if (!options.valid(evaluator, &summary.message)) return summary;

    Population population;
    population.size = static_cast<size_t>(options.members(evaluator));
    population.dimensions = evaluator.variedCount();
    const size_t n = population.size, p = population.dimensions;
    population.x.resize(n * p);
    population.energy.resize(n);
    seedPopulation(evaluator, options.seed, &population);

    Evaluation failure;
    bool ok = evaluateAll(evaluator, n, p, population.x, &population.energy, &failure);
    std::vector<double> trials(n * p), trialEnergy(n);
    StopReason stop = StopReason::Converged;
    bool stopped = false;
    int generation = 0;
    // Convergence is tested before the first generation too, so a fit can end with generation 0.
    while (ok && !population.converged(options.tolerance) && generation < options.maxGenerations) {
        const int64_t used = evaluator.evaluations() - before;
        // Only whole generations are run: with 60 members, a limit of 200 and 180 used, the next
        // would reach 240 and is not started.
        if (used + int64_t(n) > options.maxEvaluations) {
            stop = StopReason::EvaluationLimit;
            stopped = true;
            break;
        }
        // Raised before the trials are drawn, because generation 0 would reuse the streams of the
        // starting population.
        ++generation;
        for (size_t i = 0; i < n; ++i) {
            makeTrial(evaluator, options, population, uint64_t(generation), i, &trials[i * p]);
        }
        ok = evaluateAll(evaluator, n, p, trials, &trialEnergy, &failure);
        // Leaves before selection, so no energy from a failed batch enters the population.
        if (!ok) break;
        for (size_t i = 0; i < n; ++i) {
            // Accepting equal chi^2 lets the population drift across flat regions, and lets a
            // member at infinity move on to another point even if that fails too.
            if (trialEnergy[i] <= population.energy[i]) {
                population.energy[i] = trialEnergy[i];
                std::copy(&trials[i * p], &trials[i * p] + p, population.member(i));
            }
        }
        // Runs on the calling thread after selection, so a stop requested here keeps this
        // generation's gains.
        if (options.progress) {
            const Progress progress{"de", generation, evaluator.evaluations() - before,
                                    population.energy[population.best()] /
                                        double(evaluator.residualCount()),
                                    secondsSince(started)};
            if (!options.progress(progress)) {
                stop = StopReason::Interrupted;
                stopped = true;
                break;
            }
        }
    }
    summary.iterations = generation;
    if (!ok) {
        markPluginFailure(&summary, failure.code);
        summary.values = evaluator.allValues(population.member(population.best()));
        summary.varied = evaluator.varied();
        summary.evaluations = evaluator.evaluations() - before;
        summary.seconds = secondsSince(started);
        return summary;
    }
    const double* bestMember = population.member(population.best());
    std::vector<double> best(bestMember, bestMember + p);
    // Tested again because the loop can end for several reasons: a population that converges in
    // the last permitted generation counts as converged, not as limited.
    const bool populationConverged = population.converged(options.tolerance);
    // The loop ended at its generation limit: the global search did not finish.
    if (!stopped && !populationConverged) stop = StopReason::GenerationLimit;
    const std::string searched =
        (populationConverged ? "the population converged after "
                             : "the population had not converged after ") +
        std::to_string(generation) + " generations" +
        (populationConverged ? "" : " (the generation limit)");
    // A search that was interrupted or ran out of evaluations skips the polish and reports its
    // best member below.
    if (!stopped && options.polish) {
        LevenbergMarquardtOptions polish;
        polish.start = best;
        polish.maxEvaluations = options.maxEvaluations - (evaluator.evaluations() - before);
        // Added to the polish's own count so that progress continues from the search: after 6000
        // evaluations, a step reporting 12 is passed on as 6012.
        const int64_t offset = evaluator.evaluations() - before;
        if (options.progress) {
            polish.progress = [&](const Progress& step) {
                Progress shifted = step;
                shifted.stage = "polish";
                shifted.evaluations += offset;
                shifted.seconds = secondsSince(started);
                return options.progress(shifted);
            };
        }
        if (polish.maxEvaluations >= 1) {
            Summary polished = fitLevenbergMarquardt(evaluator, polish);
            polished.method = "de";
            polished.iterations = generation;
            polished.evaluations = evaluator.evaluations() - before;
            polished.seconds = secondsSince(started);
            // A polish that failed without a plug-in code is dropped, and the unpolished best
            // member is reported below instead.
            if (polished.stop != StopReason::Failed || polished.pluginCode != 0) {
                // A converged polish takes over the search's stop reason, so it cannot hide an
                // unfinished search; any other polish outcome keeps its own reason and message.
                if (polished.stop == StopReason::Converged) {
                    polished.stop = stop;
                    polished.message = searched + "; the polish converged: " + polished.message;
                }
                return polished;
            }
        } else {
            // The search used up the whole budget, so the limit is reported even if the population
            // had converged.
            stop = StopReason::EvaluationLimit;
        }
    }
    summary.stop = stop;
    summary.message = stop == StopReason::Interrupted     ? "stopped on request"
                      : stop == StopReason::EvaluationLimit
                          ? "reached the limit of " + std::to_string(options.maxEvaluations) +
                                " evaluations"
                          : searched;
    const Evaluation outcome = fillUncertainties(evaluator, best, &summary);
    if (outcome.status == Evaluation::Status::PluginFailed) {
        markPluginFailure(&summary, outcome.code);
    }
    // Read after fillUncertainties so that evaluations made there are counted.
    summary.evaluations = evaluator.evaluations() - before;
    summary.seconds = secondsSince(started);
    return summary;
}

}  // namespace tessan::fit
