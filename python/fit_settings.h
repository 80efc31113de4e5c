// How tessan.fit and tessan.fit_problem are asked to fit: the method and its counts
// (seed, population, evaluation limit, threads; walkers, steps, burn, thin for
// sampling) and the host's globals, read from Python with the command line's ranges
// and refusals.
#ifndef TESSAN_PYTHON_FIT_SETTINGS_H
#define TESSAN_PYTHON_FIT_SETTINGS_H

#include <pybind11/pybind11.h>

#include <map>
#include <string>

#include "fit/methods/differential_evolution.h"
#include "fit/methods/global_search.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/methods/posterior_sampling.h"

namespace tessan::python {

struct FitSettings {
    std::string method = "lm";  // "lm", "de", "global" or "mcmc" (lm, then sampling)
    fit::LevenbergMarquardtOptions lm;
    fit::DifferentialEvolutionOptions de;
    fit::GlobalSearchOptions global;
    fit::PosteriorSamplingOptions sampling;
    int threads = 0;  // the evaluator's team; 0: one per processor
    bool hessian = false;  // sigma from the full Hessian of chi^2 as well
    std::map<std::string, double> globals;
};

// Python's arguments, each None or a count. ValueError for an unknown method, a count
// outside its range (fit::countOutOfRange's words), a setting of another method, a
// burn-in not shorter than the steps, an uncertainty other than "gauss-newton" or
// "hessian", or globals toGlobals refuses.
FitSettings toFitSettings(const std::string& method, const std::string& uncertainty,
                          pybind11::handle seed,
                          pybind11::handle population, pybind11::handle maxEvaluations,
                          pybind11::handle threads, pybind11::handle walkers,
                          pybind11::handle steps, pybind11::handle burn, pybind11::handle thin,
                          pybind11::handle globals);

}  // namespace tessan::python

#endif
