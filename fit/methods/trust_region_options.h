// The settings both Ceres solves share (levenberg_marquardt.cpp and joint_series.cpp,
// the only files that include it): Levenberg-Marquardt within bounds, silent, ended by
// the tolerances or by the iteration callback `watch`, never by a count of iterations
// or a time. Each solve adds its linear solver and its threads.
#ifndef TESSAN_FIT_METHODS_TRUST_REGION_OPTIONS_H
#define TESSAN_FIT_METHODS_TRUST_REGION_OPTIONS_H

#include <ceres/ceres.h>

#include <limits>

namespace tessan::fit {

inline ceres::Solver::Options trustRegionOptions(double functionTolerance, double parameterTolerance,
                                                 double gradientTolerance,
                                                 ceres::IterationCallback* watch) {
    ceres::Solver::Options solver;
    solver.minimizer_type = ceres::TRUST_REGION;
    solver.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    // Within bounds the minimiser searches along the projected step. Quadratic
    // interpolation needs only the cost at its trial points, where cubic interpolation
    // asks for a full Jacobian at each of them, also at those it then rejects; bisection
    // is as cheap, but with parameters at their bounds it stalled at a chi^2 1 % above
    // the one the interpolating searches reach.
    solver.line_search_interpolation_type = ceres::QUADRATIC;
    solver.logging_type = ceres::SILENT;
    solver.minimizer_progress_to_stdout = false;
    solver.max_num_iterations = std::numeric_limits<int>::max();
    solver.max_solver_time_in_seconds = std::numeric_limits<double>::max();
    solver.max_num_consecutive_invalid_steps = 20;
    solver.function_tolerance = functionTolerance;
    solver.parameter_tolerance = parameterTolerance;
    solver.gradient_tolerance = gradientTolerance;
    solver.callbacks.push_back(watch);
    return solver;
}

}  // namespace tessan::fit

#endif
