/*
 * Turns a trial vector of varied parameter values into weighted residuals by running model calls
 * over the windowed points of the measurements. The constructor flattens each measurement into a
 * block and gives it a range of the residual vector (shared by the components of a mixed area),
 * with the prior residuals behind them; evaluations then only read the blocks. An evaluation takes
 * a workspace from a shelf of atomic pointers, sets its coefficients, runs the calls kept there,
 * writes its residuals and puts the workspace back, so threads never share a buffer. One
 * evaluation may also be cut into parts that write disjoint ranges of the same vector.
 */
#include "fit/evaluation/evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fit/evaluation/instrument_call.h"
#include "fit/evaluation/model_call.h"
#include "fit/evaluation/parameter_scale.h"
#include "fit/problem/number_text.h"

namespace tessan::fit {

// The waves and buffers of one evaluation in flight.
struct Evaluator::Workspace {
    // Starts as the base values; evaluations overwrite the varied entries only, so the fixed ones
    // stay right from one use to the next.
    std::vector<double> values;                      // every parameter
    std::vector<std::vector<double>> coefficients;   // per measurement
    std::vector<HostSide> sides;
    // Per measurement, made at first use: the call of all its points, and for the two
    // part counts used last the calls of its parts ([m * parts + part]), each with waves
    // of its own length, so that the waves stay within three times an evaluation's.
    struct Cut {
        size_t parts = 0;  // 0: none yet
        std::vector<std::unique_ptr<ModelCall>> calls;
    };
    std::vector<std::unique_ptr<ModelCall>> calls;
    std::vector<std::unique_ptr<InstrumentCall>> angleCalls;  // in place of it for an angle scan
    Cut cuts[2];  // cuts[0] the one used last

    // Keeps two part counts, the latest in front. Asking for 4, 2, 4 swaps the first set back with
    // its calls intact; a third count then clears the older set. Fresh entries are null until
    // residualPart makes them. The reference points at cuts[0], so it must not be used after a
    // request for another count.
    std::vector<std::unique_ptr<ModelCall>>& callsCutInto(size_t parts, size_t measurements) {
        if (cuts[0].parts != parts) {
            std::swap(cuts[0], cuts[1]);
            if (cuts[0].parts != parts) {
                cuts[0].parts = parts;
                cuts[0].calls.clear();  // the waves of the count used longest ago go
                cuts[0].calls.resize(measurements * parts);
            }
        }
        return cuts[0].calls;
    }
    std::vector<double> model;
    std::vector<double> mixture;  // a mixed area's weighted sum so far
    std::vector<double> weights;  // of its components
};

// Blocks are built in measurement order, and residualCount_ serves as the running offset: datasets
// and block offsets read it before the block's own points are added. The priors are added last,
// which puts their residuals at the end.
Evaluator::Evaluator(const standin::Plugin& plugin, const Problem& problem,
                     int threads)
    : plugin_(plugin),
      problem_(problem),
      varied_(problem.variedIndices()),
      baseValues_(problem.values()),
      pool_(threads) {
    for (size_t i : varied_) {
        const Parameter& p = problem.parameters()[i];
        lower_.push_back(p.lower);
        upper_.push_back(p.upper);
        scaleFloors_.push_back(scaleFloor(p.value, p.lower, p.upper));
    }
    for (size_t m = 0; m < problem.measurements().size(); ++m) {
        const Measurement& measurement = problem.measurements()[m];
        Block block;
        const auto gather = [&](const std::vector<size_t>& window, const std::vector<double>& q,
                                const std::vector<double>& r, const std::vector<double>& dr,
                                const std::vector<double>& dq) {
            for (size_t i : window) {
                block.q.push_back(q[i]);
                block.r.push_back(r[i]);
                block.weight.push_back(measurement.unweighted || dr.empty() ? 1.0 : 1.0 / dr[i]);
                if (!dq.empty()) block.dq.push_back(dq[i]);
            }
        };
        gather(problem.window(m), measurement.q, measurement.r, measurement.dr, measurement.dq);
        block.angleScan = measurement.instrument.angleSpace();
        // Angles are picked by the same window as Q, so entry i of theta and dtheta belongs to
        // entry i of block.q.
        for (size_t i : problem.window(m)) {
            if (!measurement.theta.empty()) block.theta.push_back(measurement.theta[i]);
            if (!measurement.dtheta.empty()) block.dtheta.push_back(measurement.dtheta[i]);
        }
        // A log fit compares log10 R unweighted; the window holds only R > 0.
        block.logObjective = measurement.objective == Objective::Log;
        if (block.logObjective) {
            for (size_t i = 0; i < block.r.size(); ++i) {
                block.r[i] = std::log10(block.r[i]);
                block.weight[i] = 1.0;
            }
        }
        // A spin pair is one call: its spin-down points follow the spin-up ones.
        block.spinUpPoints = block.q.size();
        // Walks back to the first component of a mixed area. A measurement that joins nothing is
        // its own head.
        block.head = m;
        while (problem.joinsPrevious(block.head)) --block.head;
        block.components = problem.components(block.head);
        const std::string& label =
            measurement.mixtureLabel.empty() ? measurement.label : measurement.mixtureLabel;
        if (measurement.function->spinPair) {
            const Curve& down = measurement.spinDown;
            // Appended to the same vectors, so the pair goes to the plug-in as one run of points;
            // spinUpPoints, taken before this, marks where the second curve begins.
            gather(problem.spinDownWindow(m), down.q, down.r, down.dr, down.dq);
            const std::string prefix = label.empty() ? "" : label + ".";
            datasets_.push_back({prefix + "up", residualCount_, block.spinUpPoints});
            datasets_.push_back({prefix + "down", residualCount_ + block.spinUpPoints,
                                 block.q.size() - block.spinUpPoints});
        } else if (block.head == m) {
            datasets_.push_back({label, residualCount_, block.q.size()});
        }
        // Works on copies, because apply writes into the coefficients and the host side. Whether
        // the call smears is settled here at the base values and then holds for every evaluation,
        // since the reused calls are constructed with it.
        std::vector<double> coefficients = measurement.coefficients;
        HostSide side = measurement.hostSide;
        problem.apply(baseValues_.data(), m, coefficients.data(), &side);
        block.smeared = block.angleScan
                            ? instrumentSmears(*measurement.function, measurement.instrument, side,
                                               !block.dtheta.empty())
                            : callSmears(*measurement.function, side, !block.dq.empty());
        // A later component takes its head's offset, already stored because the head comes
        // earlier, and adds no residuals of its own.
        block.offset = block.head == m ? residualCount_ : blocks_[block.head].offset;
        if (block.head == m) residualCount_ += block.q.size();
        blocks_.push_back(std::move(block));
    }
    // k is the position in x, not the problem's index. A prior on a parameter that is not varied
    // adds no residual.
    for (size_t k = 0; k < varied_.size(); ++k) {
        const GaussianPrior& prior = problem.parameters()[varied_[k]].prior;
        if (prior.given()) priors_.push_back({k, prior.mean, prior.sd});
    }
    residualCount_ += priors_.size();
}

Evaluator::~Evaluator() {
    // Frees only what lies on the shelf: a workspace still taken by a running evaluation would not
    // be found here, so none may be running. Deleting the null of an empty slot does nothing.
    for (ShelfSlot& slot : shelf_) delete slot.workspace.load();
}

std::vector<double> Evaluator::start() const {
    std::vector<double> x;
    for (size_t i : varied_) x.push_back(baseValues_[i]);
    return x;
}

std::vector<double> Evaluator::allValues(const double* x) const {
    std::vector<double> values = baseValues_;
    for (size_t k = 0; k < varied_.size(); ++k) values[varied_[k]] = x[k];
    return values;
}

Evaluator::MeasuredPoints Evaluator::measuredPoints(size_t m) const {
    const Block& block = blocks_[m];
    return {block.r.data(), block.weight.data(), block.offset, block.q.size(), block.smeared};
}

namespace {

// Where the calling thread starts its search of a workspace shelf.
size_t shelfPlace(size_t slots) {
    // Numbers threads in the order they first get here, once for the whole process and all
    // evaluators. With 64 slots, thread number 64 starts at slot 0 again, so two threads can share
    // a starting place; that costs a longer search, not correctness.
    static std::atomic<size_t> threadsSeen{0};
    thread_local const size_t place = threadsSeen.fetch_add(1, std::memory_order_relaxed);
    return place % slots;
}

}  // namespace

std::unique_ptr<Evaluator::Workspace> Evaluator::takeWorkspace() const {
    const size_t place = shelfPlace(kShelfSlots);
    for (size_t i = 0; i < kShelfSlots; ++i) {
        std::atomic<Workspace*>& slot = shelf_[(place + i) % kShelfSlots].workspace;
        // The plain load skips empty slots without the costlier exchange. The exchange may still
        // return null when another thread was quicker, and then the search goes on. Its acquire
        // pairs with the release in giveBack, so this thread sees all that the last user wrote.
        if (slot.load(std::memory_order_relaxed) == nullptr) continue;
        if (Workspace* taken = slot.exchange(nullptr, std::memory_order_acquire))
            return std::unique_ptr<Workspace>(taken);
    }
    auto workspace = std::make_unique<Workspace>();
    workspace->values = baseValues_;
    // model and mixture fit the largest block, so any measurement's curve, whole or in part, fits
    // without resizing.
    size_t largest = 0;
    for (size_t m = 0; m < blocks_.size(); ++m) {
        const Measurement& measurement = problem_.measurements()[m];
        workspace->coefficients.push_back(measurement.coefficients);
        workspace->sides.push_back(measurement.hostSide);
        largest = std::max(largest, blocks_[m].q.size());
    }
    workspace->calls.resize(blocks_.size());
    workspace->angleCalls.resize(blocks_.size());
    workspace->model.resize(largest);
    workspace->mixture.resize(largest);
    return workspace;
}

// A full shelf (more callers at once than slots) lets the workspace go.
void Evaluator::giveBack(std::unique_ptr<Workspace> workspace) const {
    const size_t place = shelfPlace(kShelfSlots);
    for (size_t i = 0; i < kShelfSlots; ++i) {
        // Reset for each slot, because a failed exchange stores the pointer it found here.
        Workspace* empty = nullptr;
        if (shelf_[(place + i) % kShelfSlots].workspace.compare_exchange_strong(
                empty, workspace.get(), std::memory_order_release, std::memory_order_relaxed)) {
            // The shelf owns the workspace now, and another thread may already be using it;
            // release only drops this pointer without touching the contents. If no slot was empty,
            // the unique_ptr deletes the workspace on return.
            workspace.release();
            return;
        }
    }
}

Evaluation Evaluator::residuals(const double* x, double* residuals) const {
    return residualPart(x, 0, 1, residuals);
}

// Minimises rounds * (points per part + kCallPoints). With 8 threads, 100 points and 4
// evaluations, 1 part costs 108, 2 parts fill one round for 58, and 3 parts need two rounds for
// about 83, so the answer is 2.
size_t Evaluator::partsFor(size_t evaluations) const {
    const size_t team = static_cast<size_t>(pool_.threads());
    // An angle scan's call forms Q from all its angles and a mixed area sums whole
    // curves: such problems are evaluated whole. Spin pairs stay whole (a pair is one call).
    size_t pairPoints = 0;
    for (size_t m = 0; m < blocks_.size(); ++m) {
        if (blocks_[m].angleScan || blocks_[m].components > 1) return 1;
        if (problem_.measurements()[m].function->spinPair) pairPoints += blocks_[m].q.size();
    }
    const size_t points = residualCount_ - priors_.size();
    // Also covers a problem without points, where both counts are 0.
    if (evaluations == 0 || pairPoints == points) return 1;
    // The rounds of tasks on the team times the time of one task, in points.
    const auto cost = [&](size_t parts) {
        const size_t tasks = evaluations * parts, rounds = (tasks + team - 1) / team;
        return double(rounds) * (double(points) / double(parts) + double(kCallPoints));
    };
    size_t best = 1;
    for (size_t parts = 2; parts <= team; ++parts) {
        // Strictly less, so a tie keeps the smaller count and its longer calls.
        if (cost(parts) < cost(best)) best = parts;
    }
    return best;
}

Evaluation Evaluator::residualPart(const double* x, size_t part, size_t parts,
                                   double* residuals) const {
    for (size_t k = 0; k < varied_.size(); ++k) {
        // Written as a negated "inside" test so that a NaN, which fails both comparisons, is
        // refused as well.
        if (!(x[k] >= lower_[k] && x[k] <= upper_[k])) {
            if (part == 0) ++outside_;  // one trial, however it is cut
            return {Evaluation::Status::OutsideBounds, 0};
        }
    }
    std::unique_ptr<Workspace> w = takeWorkspace();
    if (part == 0) ++evaluations_;
    for (size_t k = 0; k < varied_.size(); ++k) w->values[varied_[k]] = x[k];
    std::vector<std::unique_ptr<ModelCall>>* partCalls =
        parts > 1 ? &w->callsCutInto(parts, blocks_.size()) : nullptr;
    Evaluation outcome;
    for (size_t m = 0; m < blocks_.size() && outcome.ok(); ++m) {
        const Block& block = blocks_[m];
        const Measurement& measurement = problem_.measurements()[m];
        const bool whole = parts == 1 || measurement.function->spinPair;
        // An uncut measurement is left to part 0; otherwise several parts would compute it and
        // write the same residuals at once.
        if (whole && part != 0) continue;
        const size_t n = block.q.size();
        // Each end is computed like the next part's begin, so the ranges meet without gap or
        // overlap: 10 points in 4 parts give 0-2, 2-5, 5-7 and 7-10, ends excluded. With fewer
        // points than parts some ranges are empty and make no call.
        const size_t begin = whole ? 0 : n * part / parts;
        const size_t end = whole ? n : n * (part + 1) / parts;
        if (begin == end) continue;
        problem_.apply(w->values.data(), m, w->coefficients[m].data(), &w->sides[m]);
        int code;
        if (block.angleScan) {  // whole: partsFor never cuts an angle scan
            std::unique_ptr<InstrumentCall>& angle = w->angleCalls[m];
            if (!angle) {
                angle = std::make_unique<InstrumentCall>(plugin_, *measurement.function,
                                                         measurement.coefficients.size(),
                                                         measurement.instrument, n, block.smeared);
            }
            code = angle->run(w->coefficients[m].data(), block.theta.data(),
                              block.dtheta.empty() ? nullptr : block.dtheta.data(), w->sides[m],
                              w->model.data());
        } else {
            // A cut call is built for the length of its range, which depends only on m, part and
            // parts. This index keeps those apart, so a stored call always fits the points it is
            // given.
            std::unique_ptr<ModelCall>& call = whole ? w->calls[m] : (*partCalls)[m * parts + part];
            if (!call) {
                call = std::make_unique<ModelCall>(plugin_, *measurement.function,
                                                   measurement.coefficients.size(), end - begin,
                                                   block.smeared, whole ? block.spinUpPoints : 0);
            }
            code = call->run(w->coefficients[m].data(), block.q.data() + begin,
                             block.dq.empty() ? nullptr : block.dq.data() + begin,
                             w->sides[m], w->model.data());
        }
        // Leaves the loop rather than the function, so that the workspace still goes back to the
        // shelf.
        if (code != 0) {
            outcome = {Evaluation::Status::PluginFailed, code};
            break;
        }
        const double* model = w->model.data();
        if (block.components > 1) {
            // R = sum w_c R_c over the mixture's components, summed as they come.
            const size_t c = m - block.head;
            // The head comes first in block order, so the weights computed here serve its later
            // components in the same evaluation.
            if (c == 0) w->weights = problem_.mixtureWeights(w->values.data(), m);
            for (size_t i = 0; i < block.q.size(); ++i) {
                const double share = w->weights[c] * w->model[i];
                // The head assigns instead of adding, which discards the sum left by the
                // workspace's previous evaluation.
                w->mixture[i] = c == 0 ? share : w->mixture[i] + share;
            }
            // Only the last component goes on to write residuals: with a head at 4 and 3
            // components, blocks 4 and 5 stop here and block 6 compares the finished sum.
            if (c + 1 < block.components) continue;
            model = w->mixture.data();
        }
        double* out = residuals + block.offset;
        // out and the block are indexed by the point's place in the whole measurement, while the
        // model wave starts at 0 for this part, hence i - begin.
        for (size_t i = begin; i < end; ++i) {
            // log10 of a model <= 0 is NaN or -inf: a rejected step.
            const double value = model[i - begin];
            out[i] = block.logObjective ? block.r[i] - std::log10(value)
                                        : (block.r[i] - value) * block.weight[i];
            // The rest of this block is still written; the loop over measurements then ends
            // because the outcome is no longer ok.
            if (!std::isfinite(out[i])) outcome.status = Evaluation::Status::NonFinite;
        }
    }
    giveBack(std::move(w));
    // Priors belong to no measurement, so one part alone writes them.
    if (part == 0) {
        double* prior = residuals + (residualCount_ - priors_.size());
        for (const PriorTerm& term : priors_) *prior++ = (term.mean - x[term.varied]) / term.sd;
    }
    return outcome;
}

double Evaluator::chiSquared(const double* x, double* scratch, Evaluation* outcome) const {
    *outcome = residuals(x, scratch);
    if (!outcome->ok()) return std::numeric_limits<double>::infinity();
    double sum = 0.0;
    // Includes the prior residuals, so scratch must hold residualCount() values.
    for (size_t i = 0; i < residualCount_; ++i) sum += scratch[i] * scratch[i];
    return sum;
}

void Evaluator::parallel(size_t count, const std::function<void(size_t)>& task) const {
    pool_.run(count, task);
}

bool checkStart(const Evaluator& evaluator, std::string* error, int* pluginCode) {
    *pluginCode = 0;
    const std::vector<double> x = evaluator.start();
    std::vector<double> r(evaluator.residualCount());
    const Evaluation outcome = evaluator.residuals(x.data(), r.data());
    if (outcome.ok()) return true;
    if (outcome.status == Evaluation::Status::PluginFailed) {
        *pluginCode = outcome.code;
        *error = "the plug-in failed at the start with code " + std::to_string(outcome.code);
        return false;
    }
    std::string text = "the model is not finite at the start:";
    const std::vector<Parameter>& parameters = evaluator.problem().parameters();
    const std::vector<double> values = evaluator.allValues(x.data());
    const char* separator = " ";
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ParameterTarget::Kind kind = parameters[i].targets.front().kind;
        // A NaN resolution is left out of the message, so that it does not pass for the cause of
        // the failure.
        const bool unusedResolution = std::isnan(values[i]) &&
                                      (kind == ParameterTarget::Kind::DQ ||
                                       kind == ParameterTarget::Kind::DQPercent ||
                                       kind == ParameterTarget::Kind::DTheta);
        if (unusedResolution) continue;
        text += separator + parameters[i].name + " = " + numberText(values[i]);
        // Changed only after a parameter has been listed, so skipped ones leave no stray comma.
        separator = ", ";
    }
    *error = text;
    return false;
}

}  // namespace tessan::fit
