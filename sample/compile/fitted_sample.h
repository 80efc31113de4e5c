// A fitted sample in its own language: the values a fit found put back into the sample
// file, with their sigmas as errors and their vary ranges, and the host's resolution and
// Q offset in its parameter table, so that reading it back gives the fitted curve.
#ifndef TESSAN_SAMPLE_COMPILE_FITTED_SAMPLE_H
#define TESSAN_SAMPLE_COMPILE_FITTED_SAMPLE_H

#include <string>

#include "fit/problem/host_side.h"
#include "fit/problem/problem.h"
#include "fit/results/summary.h"
#include "sample/compile/compiled_sample.h"

namespace tessan::sample {

// `sample` is measurement m's coefficient model; `side` its fitted host side.
std::string fittedSampleText(const CompiledSample& sample, const fit::Problem& problem,
                             const fit::Summary& summary, size_t m, const fit::HostSide& side);

}  // namespace tessan::sample

#endif
