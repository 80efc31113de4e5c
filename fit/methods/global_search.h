// A global search for films with thick layers, whose chi^2 has a minimum for every
// fringe order of every layer: too many for differential evolution over the whole box
// to find the deepest by chance. The film's fringe periods place the search instead.
//
// 1. The Fourier transform of R Q^4 of the first measurement (fringe_periods.h) peaks
//    at every distance between two interfaces: each layer's thickness and the sums of
//    adjacent layers'.
// 2. Every assignment of peaks to the varied layer thicknesses is scored by how much of
//    the spectrum its interface distances explain (each peak's height once, when some
//    distance lies within the peak's resolution of it), less a little for each distance
//    that falls on no peak. A film and its mirror image explain the same peaks, so the
//    best few assignments hold both.
// 3. For each of the best `candidates` assignments, differential evolution over a box
//    whose thicknesses are narrowed to the peaks' resolution (a few fringe orders) and
//    whose other parameters keep their bounds, since SLDs and roughnesses have minima of
//    their own; then Levenberg-Marquardt from its best member over the full bounds.
// 4. From the best of these, each thickness hops by half and by one fringe period at the
//    largest Q (pi / Qmax and 2 pi / Qmax, both ways) and is polished again, as long as
//    chi^2 falls: refraction shifts a thick layer's peak by about that much.
//
// Without a varied layer thickness of the first measurement, or without fringes to
// read, it is differential evolution over the bounds with its polish. The result for a
// seed does not depend on the number of threads.
#ifndef TESSAN_FIT_METHODS_GLOBAL_SEARCH_H
#define TESSAN_FIT_METHODS_GLOBAL_SEARCH_H

#include <cstdint>
#include <string>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/progress.h"
#include "fit/results/summary.h"

namespace tessan::fit {

struct GlobalSearchOptions {
    uint64_t seed = 1;
    int64_t maxEvaluations = 100000;  // all stages together
    int candidates = 4;       // assignments of peaks searched
    int population = 0;       // members of each evolution; 0: 6 per varied parameter
    int generations = 50;     // of each evolution
    ProgressCallback progress;

    bool valid(const Evaluator& evaluator, std::string* why) const;
};

// [any thread; one method per evaluator at a time]
Summary fitGlobalSearch(const Evaluator& evaluator, const GlobalSearchOptions& options);

}  // namespace tessan::fit

#endif
