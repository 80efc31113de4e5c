// Differential evolution over the bounds (Storn and Price, J. Global Optim. 11, 341,
// 1997), the rand/1/bin scheme with a dithered weight, for the many minima of thick
// films; then a Levenberg-Marquardt polish from the best member.
//
// Each generation's trial members are evaluated concurrently and replace their parents
// only after the whole generation, and every random draw is keyed by the seed, the
// generation and the member: the result for a seed is the same on any number of threads.
#ifndef TESSAN_FIT_DIFFERENTIAL_EVOLUTION_H
#define TESSAN_FIT_DIFFERENTIAL_EVOLUTION_H

#include <cstdint>
#include <string>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/progress.h"
#include "fit/results/summary.h"

namespace tessan::fit {

struct DifferentialEvolutionOptions {
    int population = 0;  // members; 0: 15 per varied parameter
    uint64_t seed = 1;
    int64_t maxEvaluations = 100000;  // generations and polish together
    // A search stopped here did not finish: the summary says "generation limit" even
    // when the polish then converges.
    int maxGenerations = 1000;
    double crossover = 0.7;                        // probability of taking the mutant's entry
    double weightLow = 0.5, weightHigh = 1.0;     // the difference weight, drawn per member
    // Converged when the spread of chi^2 over the population falls below this
    // fraction of its mean.
    double tolerance = 1e-3;
    bool polish = true;
    ProgressCallback progress;

    int members(size_t varied) const;
    int members(const Evaluator& evaluator) const { return members(evaluator.variedCount()); }
    // False with the reason when these options cannot fit `varied` parameters; known
    // before any evaluation.
    bool valid(size_t varied, std::string* why) const;
    bool valid(const Evaluator& evaluator, std::string* why) const {
        return valid(evaluator.variedCount(), why);
    }
};

// [any thread; one method per evaluator at a time] The first member is the problem's
// start; the others spread over the bounds by Latin hypercube sampling.
Summary fitDifferentialEvolution(const Evaluator& evaluator,
                                 const DifferentialEvolutionOptions& options);

}  // namespace tessan::fit

#endif
