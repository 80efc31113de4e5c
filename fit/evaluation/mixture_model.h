// The fitted curve of a measurement that may be a mixed area: for a plain measurement
// its one call, for the first component of a mixture R = sum w_i R_i over the
// components' calls, with the weights of Problem::mixtureWeights. The evaluator sums
// the same way; reports and plots use this.
#ifndef TESSAN_FIT_EVALUATION_MIXTURE_MODEL_H
#define TESSAN_FIT_EVALUATION_MIXTURE_MODEL_H

#include <cstddef>
#include <vector>

#include "fit/problem/problem.h"
#include "standin/standin_host.h"

namespace tessan::fit {

// values: every parameter (problem order); q measured, dqFwhm the data's resolution
// column (may be empty). Returns the plug-in's code; on 0, *model holds one value per Q.
// [any thread]
int computeMeasurementModel(const standin::Plugin& plugin, const Problem& problem,
                            const std::vector<double>& values, size_t m,
                            const std::vector<double>& q, const std::vector<double>& dqFwhm,
                            std::vector<double>* model);

}  // namespace tessan::fit

#endif
