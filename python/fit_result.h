// A fit's result as the dict the package's FitResult reads: the numbers of
// tessan-host fit --report, each curve with its χ² and fitted model, and after
// sampling the posterior summary with the kept chain as numpy arrays.
#ifndef TESSAN_PYTHON_FIT_RESULT_H
#define TESSAN_PYTHON_FIT_RESULT_H

#include <pybind11/pybind11.h>

#include "fit/problem/problem.h"
#include "python/fit_run.h"
#include "python/fit_settings.h"

namespace tessan::python {

pybind11::dict fitResultDict(const fit::Problem& problem, const FitRun& run,
                             const FitSettings& settings);

}  // namespace tessan::python

#endif
