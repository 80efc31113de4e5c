// A series fitted as one problem: the shared parameters once for all curves, the others
// per curve. With C curves, p own and s shared parameters that is C p + s unknowns, but
// each curve's own parameters touch only its residuals, so the Jacobian is block sparse.
// Ceres gets one parameter block per curve and the shared block, one residual block per
// curve, and the Schur-complement solver DENSE_SCHUR, which eliminates each curve's
// block (a p x p solve) and solves only the s x s reduced system densely: a step costs
// about what the C independent fits' steps cost together. Before each of Ceres's
// evaluations every curve is evaluated at once on a pool of threads; Ceres then sums the
// curves on one thread, so the fit does not depend on the number of threads.
#ifndef TESSAN_FIT_METHODS_JOINT_SERIES_H
#define TESSAN_FIT_METHODS_JOINT_SERIES_H

#include <cstdint>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/jacobian.h"
#include "fit/methods/progress.h"
#include "fit/problem/problem.h"
#include "fit/results/summary.h"

namespace tessan::fit {

// Refuses a shared name that is not a parameter of the problem (the problem's own
// message, which lists the names), one that is not varied, and a name given twice. The
// one check for every front end.
bool checkSharedNames(const Problem& problem, const std::vector<std::string>& shared,
                      std::string* error);

struct JointSeriesOptions {
    // Over all curves together.
    int64_t maxEvaluations = 100000;
    double functionTolerance = 1e-10;
    double parameterTolerance = 1e-10;
    double gradientTolerance = 1e-12;
    // Each curve's Jacobian, as a single fit takes it (fit/evaluation/jacobian.h).
    Differences differences = Differences::Forward;
    // Curves whose residuals and Jacobians are evaluated at once (<= 0: one per
    // processor); each curve's evaluator should have one thread of its own.
    int threads = 0;
    // Varied values of each curve to start from, problem order; empty: the problems'.
    std::vector<std::vector<double>> starts;
    ProgressCallback progress;
};

struct JointSeriesFit {
    // The joint fit: why it stopped, chi^2 and points over every curve, evaluations,
    // seconds; values and sigmas are in `curves`.
    Summary summary;
    // Per curve as a single fit's summary over its varied parameters, own and shared:
    // the values at the joint optimum, and sigmas and correlations from the joint
    // covariance (the curve's block of it), its own chi^2 and points.
    std::vector<Summary> curves;
};

// [the caller's thread; evaluates on `options.threads` threads] The evaluators must
// have the same varied parameters in the same order, every shared name among them, and
// outlive the call; checkSharedNames on the first problem first.
JointSeriesFit fitJointSeries(const std::vector<const Evaluator*>& curves,
                              const std::vector<std::string>& shared,
                              const JointSeriesOptions& options);

}  // namespace tessan::fit

#endif
