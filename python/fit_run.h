// A fitting problem solved for Python, with the GIL released: lm or de, and for mcmc
// the posterior sampled around lm's optimum, as tessan-host fit does it; then each
// curve's χ² and the fitted model at every point of its data.
#ifndef TESSAN_PYTHON_FIT_RUN_H
#define TESSAN_PYTHON_FIT_RUN_H

#include <cstddef>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/posterior_sampling.h"
#include "fit/problem/problem.h"
#include "fit/results/summary.h"
#include "python/fit_settings.h"

namespace tessan::python {

// One measured curve (a spin pair has two, "up" and "down") and the fitted model.
struct FittedCurve {
    std::string label;   // the evaluator's dataset label
    std::string source;  // where its data came from
    size_t points = 0;   // inside the Q window
    double chi2 = 0;
    size_t measurement = 0;
    std::vector<double> q;      // every measured point
    std::vector<double> model;  // the fitted model at q
};

struct FitRun {
    fit::Summary summary;
    bool sampled = false;  // method mcmc, and the sampler ran
    fit::PosteriorSampling sampling;
    std::vector<std::vector<double>> coefficients;  // per measurement, fitted
    std::vector<FittedCurve> curves;
};

// [without the GIL] Each curve's chi^2 at the summary's values, from the residuals the
// fit minimised, and the fitted model at every measured point, into `run`. Returns the
// plug-in's code.
int fittedCurves(const fit::Evaluator& evaluator, const standin::Plugin& plugin, FitRun* run);

// Runs the method on the problem. KeyboardInterrupt when Ctrl-C stopped it, ValueError
// for options or a start that cannot be used (the library's own words),
// tessan.PluginError for a result code of the plug-in, RuntimeError when the method
// failed.
FitRun runFit(const fit::Problem& problem, FitSettings settings);

}  // namespace tessan::python

#endif
