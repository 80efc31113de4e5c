// Beside levenberg_marquardt.cpp, the other file that includes Ceres (with the options
// both share, trust_region_options.h).
#include "fit/methods/joint_series.h"

#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "fit/evaluation/jacobian.h"
#include "fit/methods/solve_state.h"
#include "fit/methods/trust_region_options.h"
#include "fit/evaluation/task_pool.h"
#include "fit/problem/count_limits.h"
#include "fit/results/covariance.h"

namespace tessan::fit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where each varied parameter of a curve lives: in the curve's own block or in the
// shared block, at a position.
struct Split {
    std::vector<bool> isShared;      // per varied parameter of a curve
    std::vector<size_t> position;    // in its block
    std::vector<size_t> ownOf, sharedOf;  // varied index of each block entry
};

Split splitVaried(const Evaluator& evaluator, const std::vector<std::string>& shared) {
    const Problem& problem = evaluator.problem();
    Split split;
    split.sharedOf.assign(shared.size(), 0);
    for (size_t k = 0; k < evaluator.variedCount(); ++k) {
        const std::string& name = problem.parameters()[evaluator.varied()[k]].name;
        const auto at = std::find(shared.begin(), shared.end(), name);
        split.isShared.push_back(at != shared.end());
        if (at != shared.end()) {
            split.position.push_back(static_cast<size_t>(at - shared.begin()));
            split.sharedOf[split.position.back()] = k;
        } else {
            split.position.push_back(split.ownOf.size());
            split.ownOf.push_back(k);
        }
    }
    return split;
}

// One curve's last evaluation: the point, its residuals and, when asked, its Jacobian
// over the curve's varied parameters (row-major, residuals x varied).
struct CurveCache {
    std::vector<double> x, residuals, jacobian;
    bool ok = false, hasJacobian = false;
    Evaluation outcome;

    // [one thread per curve at a time]
    void evaluate(const Evaluator& evaluator, const std::vector<double>& at, bool withJacobian,
                  Differences differences) {
        if (!(ok && at == x)) {
            x = at;
            residuals.resize(evaluator.residualCount());
            hasJacobian = false;
            outcome = evaluator.residuals(x.data(), residuals.data());
            ok = outcome.ok();
        }
        if (!ok || !withJacobian || hasJacobian) return;
        jacobian.resize(evaluator.residualCount() * evaluator.variedCount());
        outcome = finiteDifferenceJacobian(evaluator, x.data(), residuals.data(), jacobian.data(),
                                           differences);
        ok = outcome.ok();
        hasJacobian = ok;
    }
};

// The curves' varied values at the point the minimiser holds in the blocks.
struct Blocks {
    const std::vector<Split>& splits;
    std::vector<std::vector<double>>& own;
    std::vector<double>& shared;

    std::vector<double> pointOf(size_t c) const {
        const Split& split = splits[c];
        std::vector<double> x(split.isShared.size());
        for (size_t k = 0; k < x.size(); ++k)
            x[k] = split.isShared[k] ? shared[split.position[k]] : own[c][split.position[k]];
        return x;
    }
};

// Before each evaluation the minimiser announces it; every curve is then evaluated at
// once on the pool, and the residual blocks only hand out what was computed. Ceres itself
// runs on one thread, so that it sums the curves in one order and the fit does not
// depend on the number of threads.
class EvaluateCurves final : public ceres::EvaluationCallback {
public:
    EvaluateCurves(const std::vector<const Evaluator*>& curves, const Blocks& blocks,
                   std::vector<CurveCache>& caches, TaskPool& pool, Differences differences)
        : curves_(curves), blocks_(blocks), caches_(caches), pool_(pool), differences_(differences) {}

    void PrepareForEvaluation(bool jacobians, bool) override {
        pool_.run(curves_.size(), [&](size_t c) {
            caches_[c].evaluate(*curves_[c], blocks_.pointOf(c), jacobians, differences_);
        });
    }

private:
    const std::vector<const Evaluator*>& curves_;
    const Blocks& blocks_;
    std::vector<CurveCache>& caches_;
    TaskPool& pool_;
    Differences differences_;
};

// One curve's residuals against its own block and the shared block, as evaluated for
// the announced point (and evaluated here should the point be another).
class CurveBlock final : public ceres::CostFunction {
public:
    CurveBlock(const Evaluator& evaluator, const Split& split, CurveCache& cache,
               Differences differences, SolveState& state)
        : evaluator_(evaluator), split_(split), cache_(cache), differences_(differences), state_(state) {
        set_num_residuals(static_cast<int>(evaluator.residualCount()));
        if (!split.ownOf.empty())
            mutable_parameter_block_sizes()->push_back(static_cast<int32_t>(split.ownOf.size()));
        if (!split.sharedOf.empty())
            mutable_parameter_block_sizes()->push_back(static_cast<int32_t>(split.sharedOf.size()));
    }

    // A non-finite model makes this return false: the minimiser rejects the step.
    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override {
        const size_t p = evaluator_.variedCount(), n = evaluator_.residualCount();
        const bool hasOwn = !split_.ownOf.empty();
        const double* own = hasOwn ? parameters[0] : nullptr;
        const double* shared = split_.sharedOf.empty() ? nullptr : parameters[hasOwn ? 1 : 0];
        std::vector<double> x(p);
        for (size_t k = 0; k < p; ++k)
            x[k] = split_.isShared[k] ? shared[split_.position[k]] : own[split_.position[k]];
        cache_.evaluate(evaluator_, x, jacobians != nullptr, differences_);
        if (!cache_.ok) {
            if (cache_.outcome.status == Evaluation::Status::PluginFailed) state_.failure = cache_.outcome;
            return false;
        }
        std::copy(cache_.residuals.begin(), cache_.residuals.end(), residuals);
        if (jacobians == nullptr) return true;
        // The curve's columns into each block's row-major n x (block size) matrix.
        const std::vector<size_t>* blocks[2] = {&split_.ownOf, &split_.sharedOf};
        int b = 0;
        for (const std::vector<size_t>* columns : blocks) {
            if (columns->empty()) continue;
            double* out = jacobians[b++];
            if (out == nullptr) continue;
            const size_t width = columns->size();
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < width; ++c)
                    out[i * width + c] = cache_.jacobian[i * p + (*columns)[c]];
        }
        return true;
    }

private:
    const Evaluator& evaluator_;
    const Split& split_;
    CurveCache& cache_;
    Differences differences_;
    SolveState& state_;
};

int64_t evaluationsOf(const std::vector<const Evaluator*>& curves) {
    int64_t total = 0;
    for (const Evaluator* curve : curves) total += curve->evaluations();
    return total;
}

class Watch final : public ceres::IterationCallback {
public:
    Watch(const std::vector<const Evaluator*>& curves, const JointSeriesOptions& options,
          SolveState& state, size_t points)
        : curves_(curves), options_(options), state_(state), points_(points),
          before_(evaluationsOf(curves)), started_(std::chrono::steady_clock::now()) {}

    ceres::CallbackReturnType operator()(const ceres::IterationSummary& step) override {
        if (!state_.failure.ok()) return ceres::SOLVER_ABORT;
        return continueAfterStep("joint", step.iteration, evaluationsOf(curves_) - before_,
                                 2.0 * step.cost / double(points_), started_, options_.progress,
                                 options_.maxEvaluations, &state_)
                   ? ceres::SOLVER_CONTINUE
                   : ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    }

private:
    const std::vector<const Evaluator*>& curves_;
    const JointSeriesOptions& options_;
    SolveState& state_;
    size_t points_;
    int64_t before_;
    std::chrono::steady_clock::time_point started_;
};

// Below this ratio of the smallest to the largest eigenvalue of a matrix scaled to unit
// diagonal its inverse is rounding: the data do not determine some combination.
constexpr double kConditionLimit = 1e-13;

// The inverse of a symmetric positive definite matrix, or false when it is singular.
bool invertScaled(const Eigen::MatrixXd& a, Eigen::MatrixXd* inverse) {
    if (a.rows() == 0) {
        *inverse = a;
        return true;
    }
    const Eigen::VectorXd d = a.diagonal().cwiseSqrt();
    if ((d.array() <= 0).any() || !d.allFinite()) return false;
    const Eigen::MatrixXd scaled = d.cwiseInverse().asDiagonal() * a * d.cwiseInverse().asDiagonal();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled);
    const Eigen::VectorXd& lambda = eigen.eigenvalues();
    if (!(lambda(0) > kConditionLimit * lambda(lambda.size() - 1))) return false;
    const Eigen::MatrixXd v = eigen.eigenvectors();
    *inverse = d.cwiseInverse().asDiagonal() * (v * lambda.cwiseInverse().asDiagonal() * v.transpose()) *
               d.cwiseInverse().asDiagonal();
    *inverse = (0.5 * (*inverse + inverse->transpose())).eval();
    return true;
}

// Each curve's Jacobian at the optimum, with the parameters at a bound left out.
struct CurveLinearisation {
    std::vector<size_t> freeOwn;     // varied indices of the curve's own free parameters
    Eigen::MatrixXd ownOwn, ownShared;  // J_o^T J_o and J_o^T J_s
};

// The curve's summary with sigmas and correlations from the joint covariance: the
// normal matrix is block arrowhead (each curve's own block, the shared block, and the
// couplings between them), so its inverse follows from the Schur complement of the
// shared block, S = C - sum_k B_k^T A_k^-1 B_k: cov(shared) = S^-1, cov(own_k) =
// A_k^-1 + A_k^-1 B_k S^-1 B_k^T A_k^-1, cov(own_k, shared) = -A_k^-1 B_k S^-1.
void fillJointUncertainties(const std::vector<const Evaluator*>& curves,
                            const std::vector<Split>& splits,
                            const std::vector<std::vector<double>>& xs, TaskPool& pool,
                            Differences differences, std::vector<CurveCache>& at,
                            std::vector<Summary>* summaries, Evaluation* outcome) {
    const size_t curveCount = curves.size();
    const size_t s = splits[0].sharedOf.size();
    std::vector<CurveLinearisation> lin(curveCount);
    std::vector<bool> sharedFree(s, true);
    for (size_t c = 0; c < curveCount; ++c) {
        const Evaluator& e = *curves[c];
        Summary& summary = (*summaries)[c];
        const size_t p = e.variedCount(), n = e.residualCount();
        summary.values = e.allValues(xs[c].data());
        summary.varied = e.varied();
        summary.points = n;
        summary.sigma.assign(p, kNaN);
        summary.atBound.assign(p, false);
        summary.covariance.assign(p * p, kNaN);
        summary.correlation.assign(p * p, kNaN);
        for (size_t k = 0; k < p; ++k) {
            const double lo = e.lower()[k], hi = e.upper()[k], margin = kAtBoundFraction * (hi - lo);
            summary.atBound[k] = xs[c][k] <= lo + margin || xs[c][k] >= hi - margin;
            if (splits[c].isShared[k] && summary.atBound[k]) sharedFree[splits[c].position[k]] = false;
        }
    }
    std::vector<size_t> freeShared;
    for (size_t j = 0; j < s; ++j)
        if (sharedFree[j]) freeShared.push_back(j);
    const Eigen::Index fs = static_cast<Eigen::Index>(freeShared.size());
    Eigen::MatrixXd sharedShared = Eigen::MatrixXd::Zero(fs, fs);
    // Every curve's residuals and Jacobian at the optimum, at once; the minimiser's last
    // Jacobians are there already unless it stopped early.
    pool.run(curveCount, [&](size_t c) { at[c].evaluate(*curves[c], xs[c], true, differences); });
    for (size_t c = 0; c < curveCount; ++c) {
        const Evaluator& e = *curves[c];
        const size_t p = e.variedCount(), n = e.residualCount();
        *outcome = at[c].outcome;
        if (!outcome->ok()) return;
        double chi2 = 0;
        for (double value : at[c].residuals) chi2 += value * value;
        (*summaries)[c].chi2 = chi2;
        const std::vector<double>& jacobian = at[c].jacobian;
        for (size_t k : splits[c].ownOf)
            if (!(*summaries)[c].atBound[k]) lin[c].freeOwn.push_back(k);
        const Eigen::Index fo = static_cast<Eigen::Index>(lin[c].freeOwn.size());
        Eigen::MatrixXd jo(static_cast<Eigen::Index>(n), fo), js(static_cast<Eigen::Index>(n), fs);
        for (size_t i = 0; i < n; ++i) {
            for (Eigen::Index a = 0; a < fo; ++a) jo(Eigen::Index(i), a) = jacobian[i * p + lin[c].freeOwn[a]];
            for (Eigen::Index a = 0; a < fs; ++a)
                js(Eigen::Index(i), a) = jacobian[i * p + splits[c].sharedOf[freeShared[a]]];
        }
        lin[c].ownOwn = jo.transpose() * jo;
        lin[c].ownShared = jo.transpose() * js;
        sharedShared += js.transpose() * js;
    }
    // A_k^-1 B_k per curve, and the Schur complement.
    std::vector<Eigen::MatrixXd> ownInverse(curveCount), coupling(curveCount);
    Eigen::MatrixXd schur = sharedShared;
    for (size_t c = 0; c < curveCount; ++c) {
        if (!invertScaled(lin[c].ownOwn, &ownInverse[c])) return;
        coupling[c] = ownInverse[c] * lin[c].ownShared;
        schur -= lin[c].ownShared.transpose() * coupling[c];
    }
    Eigen::MatrixXd sharedCovariance;
    if (!invertScaled(schur, &sharedCovariance)) return;
    for (size_t c = 0; c < curveCount; ++c) {
        const Eigen::MatrixXd cross = -coupling[c] * sharedCovariance;
        const Eigen::MatrixXd own = ownInverse[c] - cross * coupling[c].transpose();
        // The curve's free varied parameters in one list: own, then shared.
        std::vector<size_t> index = lin[c].freeOwn;
        for (size_t j : freeShared) index.push_back(splits[c].sharedOf[j]);
        const Eigen::Index f = static_cast<Eigen::Index>(index.size());
        Eigen::MatrixXd covariance(f, f);
        covariance << own, cross, cross.transpose(), sharedCovariance;
        Summary& summary = (*summaries)[c];
        const size_t p = curves[c]->variedCount();
        for (Eigen::Index a = 0; a < f; ++a) {
            summary.sigma[index[a]] = std::sqrt(covariance(a, a));
            for (Eigen::Index b = 0; b < f; ++b) {
                summary.covariance[index[a] * p + index[b]] = covariance(a, b);
                summary.correlation[index[a] * p + index[b]] =
                    covariance(a, b) / std::sqrt(covariance(a, a) * covariance(b, b));
            }
        }
    }
}

}  // namespace

bool checkSharedNames(const Problem& problem, const std::vector<std::string>& shared,
                      std::string* error) {
    for (size_t k = 0; k < shared.size(); ++k) {
        const std::string& name = shared[k];
        if (std::find(shared.begin(), shared.begin() + static_cast<std::ptrdiff_t>(k), name) !=
            shared.begin() + static_cast<std::ptrdiff_t>(k)) {
            *error = "shared parameter " + name + " is named twice";
            return false;
        }
        const int index = problem.indexOf(name);
        if (index < 0) {
            // The problem's own words, which list the names.
            std::string why;
            Problem probe = problem;
            probe.hold(name, &why);
            *error = "shared parameter " + name + ": " + why;
            return false;
        }
        if (!problem.parameters()[static_cast<size_t>(index)].varied) {
            *error = "shared parameter " + name +
                     " is held; a shared parameter is fitted once for all curves, so give "
                     "its bounds too";
            return false;
        }
    }
    return true;
}

JointSeriesFit fitJointSeries(const std::vector<const Evaluator*>& curves,
                              const std::vector<std::string>& shared,
                              const JointSeriesOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    JointSeriesFit fit;
    fit.summary.method = "joint lm";
    fit.curves.resize(curves.size());
    if (curves.empty() || shared.empty()) {
        fit.summary.message = "a joint fit needs curves and shared parameters";
        return fit;
    }
    if (!options.starts.empty() && options.starts.size() != curves.size()) {
        fit.summary.message = "the starts need one list per curve";
        return fit;
    }
    const int64_t before = evaluationsOf(curves);
    std::vector<Split> splits;
    std::vector<std::vector<double>> xs;
    size_t points = 0;
    for (size_t c = 0; c < curves.size(); ++c) {
        splits.push_back(splitVaried(*curves[c], shared));
        xs.push_back(options.starts.empty() ? curves[c]->start() : options.starts[c]);
        points += curves[c]->residualCount();
    }
    const Split& first = splits[0];
    // The shared block from the first curve's values, the own blocks from each curve's.
    std::vector<double> sharedValues(shared.size());
    for (size_t j = 0; j < shared.size(); ++j) sharedValues[j] = xs[0][first.sharedOf[j]];
    std::vector<std::vector<double>> own(curves.size());
    for (size_t c = 0; c < curves.size(); ++c)
        for (size_t k : splits[c].ownOf) own[c].push_back(xs[c][k]);

    SolveState state;
    std::vector<CurveCache> caches(curves.size());
    const Blocks blocks{splits, own, sharedValues};
    TaskPool pool(options.threads > 0 ? options.threads : processorCount());
    EvaluateCurves evaluateCurves(curves, blocks, caches, pool, options.differences);
    ceres::Problem::Options problemOptions;
    problemOptions.evaluation_callback = &evaluateCurves;
    ceres::Problem problem(problemOptions);
    auto ordering = std::make_shared<ceres::ParameterBlockOrdering>();
    for (size_t c = 0; c < curves.size(); ++c) {
        std::vector<double*> parameterBlocks;
        if (!own[c].empty()) parameterBlocks.push_back(own[c].data());
        parameterBlocks.push_back(sharedValues.data());
        problem.AddResidualBlock(
            new CurveBlock(*curves[c], splits[c], caches[c], options.differences, state), nullptr,
            parameterBlocks);
        for (size_t a = 0; a < own[c].size(); ++a) {
            const size_t k = splits[c].ownOf[a];
            problem.SetParameterLowerBound(own[c].data(), int(a), curves[c]->lower()[k]);
            problem.SetParameterUpperBound(own[c].data(), int(a), curves[c]->upper()[k]);
        }
        if (!own[c].empty()) ordering->AddElementToGroup(own[c].data(), 0);
    }
    for (size_t j = 0; j < shared.size(); ++j) {
        problem.SetParameterLowerBound(sharedValues.data(), int(j), curves[0]->lower()[first.sharedOf[j]]);
        problem.SetParameterUpperBound(sharedValues.data(), int(j), curves[0]->upper()[first.sharedOf[j]]);
    }
    ordering->AddElementToGroup(sharedValues.data(), 1);

    Watch watch(curves, options, state, points);
    ceres::Solver::Options solver = trustRegionOptions(
        options.functionTolerance, options.parameterTolerance, options.gradientTolerance, &watch);
    const bool schur = !first.ownOf.empty();
    solver.linear_solver_type = schur ? ceres::DENSE_SCHUR : ceres::DENSE_QR;
    if (schur) solver.linear_solver_ordering = ordering;
    solver.num_threads = 1;  // the curves are evaluated on the pool, before Ceres asks
    ceres::Solver::Summary result;
    ceres::Solve(solver, &problem, &result);

    Summary& summary = fit.summary;
    summary.iterations = static_cast<int>(result.iterations.size()) - 1;
    summary.threads = pool.threads();
    recordStop(state, result.termination_type == ceres::CONVERGENCE, result.message,
               options.maxEvaluations, &summary);
    for (size_t c = 0; c < curves.size(); ++c) {
        for (size_t k = 0; k < xs[c].size(); ++k)
            xs[c][k] = splits[c].isShared[k] ? sharedValues[splits[c].position[k]]
                                             : own[c][splits[c].position[k]];
    }
    if (summary.pluginCode == 0) {
        Evaluation outcome;
        fillJointUncertainties(curves, splits, xs, pool, options.differences, caches, &fit.curves,
                               &outcome);
        if (outcome.status == Evaluation::Status::PluginFailed) {
            markPluginFailure(&summary, outcome.code);
        }
    } else {
        for (size_t c = 0; c < curves.size(); ++c) {
            fit.curves[c].values = curves[c]->allValues(xs[c].data());
            fit.curves[c].varied = curves[c]->varied();
        }
    }
    summary.points = points;
    summary.chi2 = 0;
    for (const Summary& curve : fit.curves) summary.chi2 += curve.chi2;
    summary.evaluations = evaluationsOf(curves) - before;
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (Summary& curve : fit.curves) {
        curve.method = summary.method;
        curve.stop = summary.stop;
        curve.message = summary.message;
        curve.pluginCode = summary.pluginCode;
        curve.evaluations = summary.evaluations;
        curve.iterations = summary.iterations;
        curve.seconds = summary.seconds;
        curve.threads = summary.threads;
    }
    return fit;
}

}  // namespace tessan::fit
