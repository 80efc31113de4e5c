// One of the two files that include Ceres; joint_series.cpp is the other, and
// trust_region_options.h holds the settings both share.
#include "fit/methods/levenberg_marquardt.h"

#include <ceres/ceres.h>
#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

#include "fit/evaluation/jacobian.h"
#include "fit/methods/solve_state.h"
#include "fit/methods/trust_region_options.h"
#include "fit/evaluation/parameter_scale.h"
#include "fit/results/covariance.h"

namespace tessan::fit {

namespace {

// The minimiser asks for the residuals at a candidate point, then for the residuals
// and the Jacobian at the same point once it is accepted, and for both again when it
// rebuilds its model there; the last point's residuals are kept, and the Jacobian with
// the point it belongs to, so that each point costs one evaluation and an accepted one
// one Jacobian, and the covariance at the end reuses the optimum's. Every evaluation is
// spread over the evaluator's threads (fit/evaluation/jacobian.h).
class ResidualBlock final : public ceres::CostFunction {
public:
    ResidualBlock(const Evaluator& evaluator, Differences differences, SolveState& state)
        : evaluator_(evaluator), differences_(differences), state_(state) {
        set_num_residuals(static_cast<int>(evaluator.residualCount()));
        mutable_parameter_block_sizes()->push_back(static_cast<int32_t>(evaluator.variedCount()));
    }

    // A non-finite model makes this return false, which the minimiser takes as a
    // rejected step (it shrinks the trust region and tries again).
    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override {
        const size_t p = evaluator_.variedCount(), n = evaluator_.residualCount();
        const double* x = parameters[0];
        if (!(lastOk_ && std::equal(x, x + p, lastX_.begin()))) {
            lastX_.assign(x, x + p);
            lastResiduals_.resize(n);
            const Evaluation outcome = spreadResiduals(evaluator_, x, lastResiduals_.data());
            lastOk_ = outcome.ok();
            if (!lastOk_) return fail(outcome);
        }
        std::copy(lastResiduals_.begin(), lastResiduals_.end(), residuals);
        if (jacobians == nullptr || jacobians[0] == nullptr) return true;
        if (!jacobianAt(x)) {
            jacobianX_.clear();
            jacobian_.resize(n * p);
            const Evaluation outcome = finiteDifferenceJacobian(
                evaluator_, x, lastResiduals_.data(), jacobian_.data(), differences_);
            if (!outcome.ok()) return fail(outcome);
            jacobianX_.assign(x, x + p);
            jacobianResiduals_ = lastResiduals_;
        }
        std::copy(jacobian_.begin(), jacobian_.end(), jacobians[0]);
        return true;
    }

    // The Jacobian and residuals at x when the last Jacobian was made there, else null.
    const double* jacobianAt(const double* x) const {
        const bool here =
            !jacobianX_.empty() && std::equal(x, x + jacobianX_.size(), jacobianX_.begin());
        return here ? jacobian_.data() : nullptr;
    }
    const double* residualsOfJacobian() const { return jacobianResiduals_.data(); }

private:
    bool fail(const Evaluation& outcome) const {
        if (outcome.status == Evaluation::Status::PluginFailed) state_.failure = outcome;
        return false;
    }

    const Evaluator& evaluator_;
    Differences differences_;
    SolveState& state_;
    // The minimiser evaluates on one thread, one call at a time.
    mutable std::vector<double> lastX_, lastResiduals_;
    mutable bool lastOk_ = false;
    mutable std::vector<double> jacobianX_, jacobian_, jacobianResiduals_;  // empty x: none
};

class Watch final : public ceres::IterationCallback {
public:
    Watch(const Evaluator& evaluator, const LevenbergMarquardtOptions& options, SolveState& state,
          int64_t evaluationsBefore, std::chrono::steady_clock::time_point started)
        : evaluator_(evaluator),
          options_(options),
          state_(state),
          before_(evaluationsBefore),
          started_(started) {}

    // Ending successfully keeps the current point, which the minimiser then hands back.
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& step) override {
        if (!state_.failure.ok()) return ceres::SOLVER_ABORT;
        const double chi2PerPoint = 2.0 * step.cost / double(evaluator_.residualCount());
        return continueAfterStep("lm", step.iteration, evaluator_.evaluations() - before_,
                                 chi2PerPoint, started_, options_.progress, options_.maxEvaluations,
                                 &state_)
                   ? ceres::SOLVER_CONTINUE
                   : ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    }

private:
    const Evaluator& evaluator_;
    const LevenbergMarquardtOptions& options_;
    SolveState& state_;
    int64_t before_;
    std::chrono::steady_clock::time_point started_;
};

// Ceres reports through glog, which writes to standard error unless told otherwise
// ("Terminating: Residual and Jacobian evaluation failed."). The library never prints:
// what the solver says reaches the user through the summary's message. Only fatal
// messages, which end the process anyway, are left.
void silenceSolverLog() {
    static std::once_flag once;
    std::call_once(once, [] { FLAGS_minloglevel = google::GLOG_FATAL; });
}

// One minimisation from x inside the bounds, the entries `held` kept constant. The
// block stays the caller's, so that its last Jacobian outlives the solve.
void solveWithBounds(const Evaluator& evaluator, const LevenbergMarquardtOptions& options,
                     ResidualBlock* block, Watch& watch, const std::vector<int>& held,
                     std::vector<double>& x, ceres::Solver::Summary* result) {
    ceres::Problem::Options ownership;
    ownership.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    ceres::Problem problem(ownership);
    problem.AddResidualBlock(block, nullptr, x.data());
    for (size_t k = 0; k < x.size(); ++k) {
        problem.SetParameterLowerBound(x.data(), static_cast<int>(k), evaluator.lower()[k]);
        problem.SetParameterUpperBound(x.data(), static_cast<int>(k), evaluator.upper()[k]);
    }
    if (!held.empty())
        problem.SetManifold(x.data(), new ceres::SubsetManifold(static_cast<int>(x.size()), held));
    ceres::Solver::Options solver = trustRegionOptions(
        options.functionTolerance, options.parameterTolerance, options.gradientTolerance, &watch);
    solver.linear_solver_type = ceres::DENSE_QR;
    solver.num_threads = 1;  // one residual block; the Jacobian spreads over the evaluator
    ceres::Solve(solver, &problem, result);
}

}  // namespace

bool LevenbergMarquardtOptions::valid(size_t varied, std::string* why) const {
    if (maxEvaluations < 1) {
        *why = "the evaluation limit must be at least 1";
        return false;
    }
    if (!start.empty() && start.size() != varied) {
        *why = "the start needs one value per varied parameter";
        return false;
    }
    if (!(functionTolerance >= 0 && parameterTolerance >= 0 && gradientTolerance >= 0)) {
        *why = "tolerances must not be negative";
        return false;
    }
    return true;
}

Summary fitLevenbergMarquardt(const Evaluator& evaluator, const LevenbergMarquardtOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const int64_t before = evaluator.evaluations();
    Summary summary;
    summary.method = "lm";
    summary.threads = evaluator.threads();
    std::string why;
    if (!options.valid(evaluator, &why)) {
        summary.message = why;
        return summary;
    }
    std::vector<double> x = options.start.empty() ? evaluator.start() : options.start;

    silenceSolverLog();
    SolveState state;
    ResidualBlock block(evaluator, options.differences, state);
    Watch watch(evaluator, options, state, before, started);
    ceres::Solver::Summary result;
    solveWithBounds(evaluator, options, &block, watch, {}, x, &result);
    int iterations = static_cast<int>(result.iterations.size()) - 1;
    // A projected step shrinks as it meets a bound, so the minimiser may stop on a tiny
    // change of chi^2 before the others are at their optimum along the bound: they are
    // polished once more with the parameters at a bound held there.
    if (state.failure.ok() && !state.stopped && result.termination_type == ceres::CONVERGENCE) {
        std::vector<int> atBound;
        for (size_t k = 0; k < x.size(); ++k) {
            const double margin =
                kAtBoundFraction * parameterScale(x[k], evaluator.scaleFloors()[k]);
            if (x[k] <= evaluator.lower()[k] + margin || x[k] >= evaluator.upper()[k] - margin)
                atBound.push_back(static_cast<int>(k));
        }
        if (!atBound.empty() && atBound.size() < x.size()) {
            solveWithBounds(evaluator, options, &block, watch, atBound, x, &result);
            iterations += static_cast<int>(result.iterations.size()) - 1;
        }
    }
    summary.iterations = iterations;

    recordStop(state, result.termination_type == ceres::CONVERGENCE, result.message,
               options.maxEvaluations, &summary);
    if (summary.stop != StopReason::Failed || summary.pluginCode == 0) {
        const double* jacobian = block.jacobianAt(x.data());
        const double* residuals = jacobian != nullptr ? block.residualsOfJacobian() : nullptr;
        const Evaluation outcome = fillUncertainties(evaluator, x, &summary, residuals, jacobian);
        if (outcome.status == Evaluation::Status::PluginFailed) {
            markPluginFailure(&summary, outcome.code);
        }
    } else {
        summary.values = evaluator.allValues(x.data());
        summary.varied = evaluator.varied();
    }
    summary.evaluations = evaluator.evaluations() - before;
    summary.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

}  // namespace tessan::fit
