// Levenberg-Marquardt with bounds (Ceres Solver's trust-region minimiser), the
// Jacobian by finite differences (forward unless asked otherwise) evaluated concurrently,
// analytic for scale and background.
#ifndef TESSAN_FIT_LEVENBERG_MARQUARDT_H
#define TESSAN_FIT_LEVENBERG_MARQUARDT_H

#include <cstdint>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/jacobian.h"
#include "fit/methods/progress.h"
#include "fit/results/summary.h"

namespace tessan::fit {

struct LevenbergMarquardtOptions {
    int64_t maxEvaluations = 100000;
    // Converged when chi^2 changes by less than this fraction in a step, or the step
    // is below parameterTolerance of the parameters, or the projected gradient is
    // below gradientTolerance of its start. At 1e-12 the values stop within about 1e-7
    // of the optimum (1e-10 left up to 3e-6) for a few more steps of p + 1 evaluations.
    double functionTolerance = 1e-12;
    double parameterTolerance = 1e-12;
    double gradientTolerance = 1e-12;
    // Forward differences cost one evaluation per column and, on smooth models, move
    // the optimum and sigma by far less than their uncertainties; central ones (two per
    // column) for a model that is not smooth at the step's scale.
    Differences differences = Differences::Forward;
    // The start of the varied parameters; empty: the problem's values.
    std::vector<double> start;
    ProgressCallback progress;

    // False with the reason when an option cannot be used on `varied` parameters.
    bool valid(size_t varied, std::string* why) const;
    bool valid(const Evaluator& evaluator, std::string* why) const {
        return valid(evaluator.variedCount(), why);
    }
};

// [any thread; one method per evaluator at a time] Minimises chi^2 from the start and
// returns the summary with uncertainties at the end point.
Summary fitLevenbergMarquardt(const Evaluator& evaluator, const LevenbergMarquardtOptions& options);

}  // namespace tessan::fit

#endif
