#include "fit/evaluation/jacobian.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit/evaluation/parameter_scale.h"

namespace tessan::fit {

namespace {

// Cube and square roots of the double epsilon.
constexpr double kCentralStep = 6.0554544523933395e-06;
constexpr double kOneSidedStep = 1.4901161193847656e-08;

struct Stencil {
    double minus = 0.0, plus = 0.0;  // the two points; for one-sided, minus = x
    bool central = true;
};

}  // namespace

Evaluation finiteDifferenceJacobian(const Evaluator& evaluator, const double* x,
                                    const double* residualsAtX, double* jacobian) {
    const size_t p = evaluator.variedCount();
    const size_t n = evaluator.residualCount();
    std::vector<Stencil> stencils(p);
    size_t tasks = 0;
    std::vector<std::pair<size_t, int>> taskOf;  // (parameter, 0 = minus / 1 = plus)
    for (size_t k = 0; k < p; ++k) {
        const double lo = evaluator.lower()[k], hi = evaluator.upper()[k];
        const double scale = parameterScale(x[k], evaluator.scaleFloors()[k]);
        Stencil& s = stencils[k];
        const double h = kCentralStep * scale;
        if (x[k] - h >= lo && x[k] + h <= hi) {
            s.minus = x[k] - h;
            s.plus = x[k] + h;
            taskOf.push_back({k, 0});
        } else {
            const double h1 = kOneSidedStep * scale;
            s.central = false;
            s.minus = x[k];
            s.plus = x[k] + h1 <= hi ? x[k] + h1 : x[k] - h1;
        }
        taskOf.push_back({k, 1});
    }
    tasks = taskOf.size();
    std::vector<std::vector<double>> points(tasks, std::vector<double>(x, x + p));
    std::vector<std::vector<double>> results(tasks, std::vector<double>(n));
    std::vector<Evaluation> outcomes(tasks);
    evaluator.parallel(tasks, [&](size_t t) {
        const auto [k, side] = taskOf[t];
        points[t][k] = side == 0 ? stencils[k].minus : stencils[k].plus;
        outcomes[t] = evaluator.residuals(points[t].data(), results[t].data());
    });
    for (const Evaluation& outcome : outcomes) {
        if (!outcome.ok()) return outcome;
    }
    for (size_t t = 0; t < tasks; ++t) {
        const auto [k, side] = taskOf[t];
        if (side == 0) continue;
        const Stencil& s = stencils[k];
        const double* plus = results[t].data();
        const double* minus = s.central ? results[t - 1].data() : residualsAtX;
        // The step actually taken, as the rounded points differ.
        const double step = s.plus - s.minus;
        for (size_t i = 0; i < n; ++i) jacobian[i * p + k] = (plus[i] - minus[i]) / step;
    }
    return {};
}

}  // namespace tessan::fit
