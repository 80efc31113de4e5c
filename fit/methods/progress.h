// Progress of a running fit, reported to a callback that may ask it to stop.
#ifndef TESSAN_FIT_PROGRESS_H
#define TESSAN_FIT_PROGRESS_H

#include <cstdint>
#include <functional>

namespace tessan::fit {

struct Progress {
    const char* stage;        // "lm", "de" or "polish"
    int step;                 // the iteration or generation, from 1
    int64_t evaluations;      // model evaluations so far in this fit
    double bestChi2PerPoint;  // the best point so far
    double seconds;           // since the fit started
};

// [the thread that called the method] Called once per iteration or generation. Returning
// false asks the method to stop: it finishes with the best point so far and the
// summary says "interrupted".
using ProgressCallback = std::function<bool(const Progress&)>;

}  // namespace tessan::fit

#endif
