/*
 * Builds the residual Jacobian column by column, analytically where LinearColumns can and by
 * differences elsewhere. The remaining columns become stencils, the stencils become a flat list of
 * points, and each point is cut into parts that run as independent tasks. Differences are taken
 * only after all tasks have succeeded, so a failure can leave the analytic columns written and the
 * others not. spreadResiduals uses the same cutting for a single point.
 */
#include "fit/evaluation/jacobian.h"

#include <cmath>
#include <vector>

#include "fit/evaluation/linear_columns.h"
#include "fit/evaluation/parameter_scale.h"

namespace tessan::fit {

namespace {

// Cube and square roots of the double epsilon.
constexpr double kCentralStep = 6.0554544523933395e-06;
constexpr double kOneSidedStep = 1.4901161193847656e-08;

// The points of one column's difference: `minus` is x itself when one-sided.
struct Stencil {
    size_t parameter = 0;
    double minus = 0.0, plus = 0.0;
    bool central = true;
};

// Takes the central stencil only if both ends stay within the bounds. At x = 1 with scale 1 and an
// upper bound of 1, x + h leaves the bounds, and so does x + h1, so the plus point becomes 1 -
// 1.49e-8. The step is then negative, and the quotient still has the right sign.
Stencil stencilOf(const Evaluator& evaluator, const double* x, size_t k, Differences differences) {
    const double lo = evaluator.lower()[k], hi = evaluator.upper()[k];
    const double scale = parameterScale(x[k], evaluator.scaleFloors()[k]);
    Stencil s;
    s.parameter = k;
    const double h = kCentralStep * scale;
    if (differences == Differences::Central && x[k] - h >= lo && x[k] + h <= hi) {
        s.minus = x[k] - h;
        s.plus = x[k] + h;
        return s;
    }
    const double h1 = kOneSidedStep * scale;
    s.central = false;
    s.minus = x[k];
    s.plus = x[k] + h1 <= hi ? x[k] + h1 : x[k] - h1;
    return s;
}

}  // namespace

Evaluation finiteDifferenceJacobian(const Evaluator& evaluator, const double* x,
                                    const double* residualsAtX, double* jacobian,
                                    Differences differences) {
    const size_t p = evaluator.variedCount();
    const size_t n = evaluator.residualCount();
    const LinearColumns linear(evaluator);
    std::vector<Stencil> stencils;
    for (size_t k = 0; k < p; ++k) {
        // fill refuses a column at some points, such as a scale of 0. That parameter then gets a
        // stencil like a nonlinear one.
        if (linear.linear(k) && linear.fill(k, x, residualsAtX, jacobian, p)) continue;
        stencils.push_back(stencilOf(evaluator, x, k, differences));
    }
    // The points evaluated: per stencil its plus point, and before it the minus point
    // when central.
    struct Point {
        size_t stencil;
        bool plus;
    };
    std::vector<Point> points;
    for (size_t s = 0; s < stencils.size(); ++s) {
        // The minus point goes directly before its plus point, and the difference loop below
        // relies on this when it reads results[t - 1].
        if (stencils[s].central) points.push_back({s, false});
        points.push_back({s, true});
    }
    const size_t parts = evaluator.partsFor(points.size());
    std::vector<std::vector<double>> at(points.size(), std::vector<double>(x, x + p));
    std::vector<std::vector<double>> results(points.size(), std::vector<double>(n));
    std::vector<Evaluation> outcomes(points.size() * parts);
    for (size_t t = 0; t < points.size(); ++t) {
        const Stencil& s = stencils[points[t].stencil];
        at[t][s.parameter] = points[t].plus ? s.plus : s.minus;
    }
    // Tasks number the parts of point 0 first, then those of point 1: with 4 parts, task 6 is part
    // 2 of point 1. Parts of one point share a result vector, while each task has its own outcome
    // slot.
    evaluator.parallel(outcomes.size(), [&](size_t task) {
        const size_t t = task / parts;
        outcomes[task] =
            evaluator.residualPart(at[t].data(), task % parts, parts, results[t].data());
    });
    for (const Evaluation& outcome : outcomes) {
        if (!outcome.ok()) return outcome;
    }
    for (size_t t = 0; t < points.size(); ++t) {
        if (!points[t].plus) continue;
        const Stencil& s = stencils[points[t].stencil];
        const double* plus = results[t].data();
        // A one-sided column reuses the residuals at x, so residualsAtX must belong to this same
        // x.
        const double* minus = s.central ? results[t - 1].data() : residualsAtX;
        // The step actually taken, as the rounded points differ.
        const double step = s.plus - s.minus;
        for (size_t i = 0; i < n; ++i) jacobian[i * p + s.parameter] = (plus[i] - minus[i]) / step;
    }
    return {};
}

Evaluation spreadResiduals(const Evaluator& evaluator, const double* x, double* residuals) {
    std::vector<Evaluation> outcomes(evaluator.partsFor(1));
    evaluator.parallel(outcomes.size(), [&](size_t part) {
        outcomes[part] = evaluator.residualPart(x, part, outcomes.size(), residuals);
    });
    // A plug-in failure outweighs a non-finite value, as in a whole evaluation.
    Evaluation outcome;
    // Returns the first plug-in failure at once. Otherwise the last outcome that is not ok is
    // kept, or a default one when every part succeeded.
    for (const Evaluation& o : outcomes) {
        if (o.status == Evaluation::Status::PluginFailed) return o;
        if (!o.ok()) outcome = o;
    }
    return outcome;
}

}  // namespace tessan::fit
