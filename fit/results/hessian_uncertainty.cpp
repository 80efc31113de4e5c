#include "fit/results/hessian_uncertainty.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace tessan::fit {

namespace {

// The fourth root of the double epsilon: a relative step for a parameter without a
// Gauss-Newton sigma (one at a bound), where second differences balance truncation
// against rounding.
constexpr double kSecondDifferenceStep = 1.220703125e-04;

// A point of the stencil as its offsets, in steps, along the included parameters.
using Offsets = std::vector<int>;

}  // namespace

Evaluation fillHessianUncertainties(const Evaluator& evaluator, Summary* summary) {
    const size_t p = evaluator.variedCount();
    summary->sigmaHessian.assign(p, std::numeric_limits<double>::quiet_NaN());
    std::vector<double> x(p);
    for (size_t k = 0; k < p; ++k) x[k] = summary->values[summary->varied[k]];
    // Included: the determined parameters, those at a bound too (as in the Gauss-Newton
    // covariance); those get one-sided differences towards the inside.
    std::vector<size_t> included;
    std::vector<double> step;
    std::vector<int> inward;  // 0: central differences; +-1: one-sided, this way
    for (size_t k = 0; k < p; ++k) {
        if (summary->notDetermined[k]) continue;
        const double lo = evaluator.lower()[k], hi = evaluator.upper()[k];
        double h = summary->sigma[k];
        int direction = 0;
        if (summary->atBound[k]) {
            direction = x[k] - lo < hi - x[k] ? +1 : -1;
            h = std::min(kSecondDifferenceStep * std::max(std::fabs(x[k]), 1e-3 * (hi - lo)),
                         0.25 * (hi - lo));
        } else {
            h = std::min(h, 0.5 * std::min(x[k] - lo, hi - x[k]));
        }
        if (!(h > 0)) continue;
        included.push_back(k);
        step.push_back(h);
        inward.push_back(direction);
    }
    const size_t f = included.size();
    if (f == 0) return {};

    // Central: f'' from x +- h; a one-sided parameter from x + d h and x + 2 d h. A cross
    // term uses the corners of the two parameters' stencils (4, 2 or 1 new points).
    std::map<Offsets, double> chi2;
    const auto need = [&](size_t a, int sa, size_t b, int sb) {
        Offsets o(f, 0);
        if (sa != 0) o[a] += sa;
        if (sb != 0) o[b] += sb;
        chi2.emplace(o, 0.0);
    };
    need(0, 0, 0, 0);
    const auto sides = [&](size_t a) {
        return inward[a] == 0 ? std::vector<int>{+1, -1} : std::vector<int>{inward[a]};
    };
    for (size_t a = 0; a < f; ++a) {
        for (int sa : sides(a)) need(a, sa, a, 0);
        if (inward[a] != 0) need(a, 2 * inward[a], a, 0);
        for (size_t b = a + 1; b < f; ++b) {
            for (int sa : sides(a)) {
                for (int sb : sides(b)) need(a, sa, b, sb);
            }
        }
    }
    std::vector<std::map<Offsets, double>::iterator> points;
    for (auto it = chi2.begin(); it != chi2.end(); ++it) points.push_back(it);
    std::vector<Evaluation> outcomes(points.size());
    evaluator.parallel(points.size(), [&](size_t t) {
        std::vector<double> y = x, scratch(evaluator.residualCount());
        for (size_t a = 0; a < f; ++a) y[included[a]] += points[t]->first[a] * step[a];
        points[t]->second = evaluator.chiSquared(y.data(), scratch.data(), &outcomes[t]);
    });
    for (const Evaluation& outcome : outcomes) {
        if (!outcome.ok()) return outcome;
    }
    const auto at = [&](size_t a, int sa, size_t b, int sb) {
        Offsets o(f, 0);
        if (sa != 0) o[a] += sa;
        if (sb != 0) o[b] += sb;
        return chi2.at(o);
    };
    const Eigen::Index size = static_cast<Eigen::Index>(f);
    Eigen::MatrixXd half(size, size);  // H / 2
    for (size_t a = 0; a < f; ++a) {
        const double centre = at(0, 0, 0, 0);
        const int d = inward[a];
        const double second = d == 0 ? at(a, +1, a, 0) - 2 * centre + at(a, -1, a, 0)
                                     : at(a, 2 * d, a, 0) - 2 * at(a, d, a, 0) + centre;
        half(Eigen::Index(a), Eigen::Index(a)) = 0.5 * second / (step[a] * step[a]);
        for (size_t b = a + 1; b < f; ++b) {
            // Sum over the corners of sign(sa) sign(sb) chi^2, the axis points standing in
            // for a one-sided parameter's missing side.
            double mixed = 0;
            for (int sa : sides(a)) {
                for (int sb : sides(b)) {
                    double corner = at(a, sa, b, sb);
                    if (inward[a] != 0) corner -= at(b, sb, b, 0);
                    if (inward[b] != 0) corner -= at(a, sa, a, 0);
                    if (inward[a] != 0 && inward[b] != 0) corner += at(0, 0, 0, 0);
                    mixed += sa * sb * corner;
                }
            }
            const double span = (inward[a] == 0 ? 2.0 : 1.0) * (inward[b] == 0 ? 2.0 : 1.0);
            const double value = 0.5 * mixed / (span * step[a] * step[b]);
            half(Eigen::Index(a), Eigen::Index(b)) = half(Eigen::Index(b), Eigen::Index(a)) = value;
        }
    }
    Eigen::LLT<Eigen::MatrixXd> cholesky(half);
    if (cholesky.info() != Eigen::Success) return {};
    const Eigen::MatrixXd covariance = cholesky.solve(Eigen::MatrixXd::Identity(size, size));
    for (size_t a = 0; a < f; ++a) {
        if (summary->atBound[included[a]]) continue;
        summary->sigmaHessian[included[a]] =
            std::sqrt(covariance(Eigen::Index(a), Eigen::Index(a)));
    }
    return {};
}

void addHessianUncertainties(const Evaluator& evaluator, Summary* summary) {
    if (summary->sigma.size() != evaluator.variedCount()) return;
    const int64_t before = evaluator.evaluations();
    const Evaluation outcome = fillHessianUncertainties(evaluator, summary);
    summary->evaluations += evaluator.evaluations() - before;
    if (outcome.status == Evaluation::Status::PluginFailed) {
        markPluginFailure(summary, outcome.code);
    }
}

}  // namespace tessan::fit
