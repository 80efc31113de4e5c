// The one evaluator of a fit: varied parameter values in, normalised residuals
// (R - model) / dR of every point inside the Q windows out, through the stand-in host's
// ordinary call path with reused waves. Every method (lm, de, the sampler) and the
// covariance see the problem only through it.
#ifndef TESSAN_FIT_EVALUATOR_H
#define TESSAN_FIT_EVALUATOR_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fit/problem/problem.h"
#include "fit/evaluation/task_pool.h"
#include "standin/standin_host.h"

namespace tessan::fit {

struct Evaluation {
    enum class Status {
        Ok,
        NonFinite,     // the model gave NaN or infinity somewhere: a rejected step
        OutsideBounds,  // a varied value outside its bounds, not evaluated: a rejected step
        PluginFailed,  // a nonzero result code, in `code`
    };
    Status status = Status::Ok;
    int code = 0;
    bool ok() const { return status == Status::Ok; }
};

class Evaluator {
public:
    // The problem and plug-in must outlive the evaluator and stay unchanged. The waves
    // of the evaluations belong to the evaluator and go with it. `threads` is the size
    // of the team that evaluates several points at once (<= 0: one per processor of the
    // CPU affinity); each evaluation is one call per measurement, which the plug-in
    // spreads over its own worker threads only as far as the call's work pays for them.
    Evaluator(const standin::Plugin& plugin, const Problem& problem, int threads);
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    const Problem& problem() const { return problem_; }
    const standin::Plugin& plugin() const { return plugin_; }
    // The points inside the Q windows, then one residual per varied parameter with a
    // Gaussian prior, (mean - value) / sd, so that chi^2 is minus twice the log-posterior.
    size_t residualCount() const { return residualCount_; }
    size_t priorCount() const { return priors_.size(); }
    size_t variedCount() const { return varied_.size(); }
    const std::vector<size_t>& varied() const { return varied_; }
    // Lower and upper bounds and starts of the varied parameters.
    const std::vector<double>& lower() const { return lower_; }
    const std::vector<double>& upper() const { return upper_; }
    std::vector<double> start() const;
    // Per varied parameter: the floor of its scale (fit/evaluation/parameter_scale.h),
    // from its start and bounds.
    const std::vector<double>& scaleFloors() const { return scaleFloors_; }

    // [any thread, concurrently] Residuals of the varied values x (variedCount(), in
    // problem order) into residuals (residualCount()). One plug-in call per measurement,
    // on waves of a workspace that this call takes from the evaluator's pool and gives
    // back, so memory stays flat however many calls a fit makes. x and residuals belong
    // to the caller and are used during the call only. On failure residuals are
    // unspecified. A point outside the bounds is refused unevaluated (and counted): no
    // method may ask for one, and none does.
    Evaluation residuals(const double* x, double* residuals) const;

    // [any thread, concurrently] The same for the points of one part: each measurement's
    // points cut into `parts` ranges of nearly equal length (parts >= 1),
    // part `part` of each written at its place in residuals, the rest left as they are.
    // A spin pair is one call for both its curves and stays whole, in part 0. The parts
    // of one x together are one evaluation, counted with part 0. Cutting the points lets
    // a Jacobian's columns, or a single evaluation, fill every processor. Each workspace
    // keeps the calls of the two part counts asked for last (a fit asks for two).
    Evaluation residualPart(const double* x, size_t part, size_t parts, double* residuals) const;

    // The part count that finishes `evaluations` evaluations at once soonest on the
    // team: as many tasks as fill its threads evenly, each with as many points as
    // possible, as every call costs about kCallPoints points more than its points.
    size_t partsFor(size_t evaluations) const;
    static constexpr size_t kCallPoints = 8;

    // sum of squared residuals, +inf when the evaluation failed. [any thread]
    double chiSquared(const double* x, double* scratch, Evaluation* outcome) const;

    // Every parameter's value (problem order) with the varied ones set from x.
    std::vector<double> allValues(const double* x) const;

    // One measured curve among the residuals: a measurement, or one curve of a spin
    // pair (labelled label.up and label.down).
    struct Dataset {
        std::string label;
        size_t offset = 0;  // of its first residual
        size_t points = 0;
    };
    const std::vector<Dataset>& datasets() const { return datasets_; }

    // Measurement m's windowed points as its residuals see them: the measured R and the
    // weights 1/dR (1 when unweighted) of residuals offset ... offset + count - 1, and
    // whether its call smears.
    struct MeasuredPoints {
        const double* r = nullptr;
        const double* weight = nullptr;
        size_t offset = 0;
        size_t count = 0;
        bool smeared = false;
    };
    MeasuredPoints measuredPoints(size_t m) const;

    // Evaluations made so far by all callers.
    int64_t evaluations() const { return evaluations_.load(); }
    // Points refused for lying outside the bounds, by all callers.
    int64_t pointsOutsideBounds() const { return outside_.load(); }

    // Runs task(0..count-1) on the evaluator's threads and the calling thread.
    // [one caller at a time: the method that drives the fit]
    void parallel(size_t count, const std::function<void(size_t)>& task) const;
    int threads() const { return pool_.threads(); }

private:
    struct Workspace;
    std::unique_ptr<Workspace> takeWorkspace() const;
    void giveBack(std::unique_ptr<Workspace> workspace) const;

    const standin::Plugin& plugin_;
    const Problem& problem_;
    std::vector<size_t> varied_;
    std::vector<double> lower_, upper_, scaleFloors_;
    std::vector<double> baseValues_;
    size_t residualCount_ = 0;
    // Per measurement: the windowed data, gathered once.
    struct Block {
        std::vector<double> q, r, weight, dq;  // weight = 1/dR; r = log10 R for a log fit
        std::vector<double> theta, dtheta;     // an angle scan's angles (degrees)
        bool smeared = false;
        bool angleScan = false;
        bool logObjective = false;  // residuals log10 R - log10 model
        size_t offset = 0;  // of its residuals
        size_t spinUpPoints = 0;  // a spin pair's first curve; the rest is spin down
        // A mixed area: the blocks head .. head + components - 1 share the head's
        // residuals, compared with the weighted sum of their calls.
        size_t head = 0;
        size_t components = 1;
    };
    std::vector<Block> blocks_;
    std::vector<Dataset> datasets_;
    struct PriorTerm {
        size_t varied;  // index into x
        double mean, sd;
    };
    std::vector<PriorTerm> priors_;  // their residuals follow the measurements'

    // Workspaces not in use, on a shelf each thread searches from a place of its own, so
    // that a thread mostly gets back the workspace it used last (its waves still in its
    // cache) and concurrent callers do not queue for a lock. A workspace is made only
    // when the shelf holds none, so there are never more than callers at once.
    struct alignas(64) ShelfSlot {
        std::atomic<Workspace*> workspace{nullptr};
    };
    static constexpr size_t kShelfSlots = 64;
    mutable std::array<ShelfSlot, kShelfSlots> shelf_;
    mutable std::atomic<int64_t> evaluations_{0};
    mutable std::atomic<int64_t> outside_{0};
    mutable TaskPool pool_;
};

// Evaluates the start once, before any method runs. False when the model is not finite
// there, with a message that shows the parameter values, or when the plug-in fails, with
// its result code in *pluginCode (0 otherwise). [the method's thread]
bool checkStart(const Evaluator& evaluator, std::string* error, int* pluginCode);

}  // namespace tessan::fit

#endif
