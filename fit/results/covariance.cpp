#include "fit/results/covariance.h"

#include <Eigen/Dense>
#include <cmath>
#include <limits>

#include "fit/evaluation/jacobian.h"
#include "fit/evaluation/parameter_scale.h"

namespace tessan::fit {

namespace {

// Below this ratio of the smallest to the largest eigenvalue of the scaled J^T W J the
// inverse is dominated by rounding: some combination is not determined by the data.
constexpr double kConditionLimit = 1e-13;

}  // namespace

Evaluation fillUncertainties(const Evaluator& evaluator, const std::vector<double>& x,
                             Summary* summary, const double* residualsAtX,
                             const double* jacobianAtX) {
    const size_t p = evaluator.variedCount();
    const size_t n = evaluator.residualCount();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    summary->values = evaluator.allValues(x.data());
    summary->varied = evaluator.varied();
    summary->points = n;
    summary->sigma.assign(p, nan);
    summary->atBound.assign(p, false);
    summary->covariance.assign(p * p, nan);
    summary->correlation.assign(p * p, nan);

    std::vector<double> r(n);
    Evaluation outcome;
    if (residualsAtX != nullptr) {
        r.assign(residualsAtX, residualsAtX + n);
    } else {
        outcome = evaluator.residuals(x.data(), r.data());
        if (!outcome.ok()) return outcome;
    }
    double chi2 = 0.0;
    for (double value : r) chi2 += value * value;
    summary->chi2 = chi2;

    std::vector<size_t> free;
    for (size_t k = 0; k < p; ++k) {
        const double lo = evaluator.lower()[k], hi = evaluator.upper()[k];
        const double margin =
            kAtBoundFraction * parameterScale(x[k], evaluator.scaleFloors()[k]);
        summary->atBound[k] = x[k] <= lo + margin || x[k] >= hi - margin;
        if (!summary->atBound[k]) free.push_back(k);
    }
    if (free.empty()) return outcome;
    std::vector<double> jacobian(n * p);
    if (jacobianAtX != nullptr) {
        jacobian.assign(jacobianAtX, jacobianAtX + n * p);
    } else {
        outcome = finiteDifferenceJacobian(evaluator, x.data(), r.data(), jacobian.data());
        if (!outcome.ok()) return outcome;
    }

    const Eigen::Index f = static_cast<Eigen::Index>(free.size());
    Eigen::MatrixXd j(static_cast<Eigen::Index>(n), f);
    for (size_t i = 0; i < n; ++i) {
        for (Eigen::Index c = 0; c < f; ++c) j(static_cast<Eigen::Index>(i), c) = jacobian[i * p + free[c]];
    }
    Eigen::MatrixXd a = j.transpose() * j;
    // Scaled to unit diagonal, so that the condition test does not depend on units.
    Eigen::VectorXd d = a.diagonal().cwiseSqrt();
    if ((d.array() <= 0).any() || !d.allFinite()) return outcome;
    Eigen::MatrixXd scaled = d.asDiagonal().inverse() * a * d.asDiagonal().inverse();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled);
    const Eigen::VectorXd& lambda = eigen.eigenvalues();  // ascending
    if (!(lambda(0) > kConditionLimit * lambda(f - 1))) return outcome;
    Eigen::MatrixXd inverse =
        eigen.eigenvectors() * lambda.cwiseInverse().asDiagonal() * eigen.eigenvectors().transpose();
    Eigen::MatrixXd covariance = d.asDiagonal().inverse() * inverse * d.asDiagonal().inverse();
    // Exactly symmetric, as rounding in the products above need not leave it.
    covariance = (0.5 * (covariance + covariance.transpose())).eval();
    for (Eigen::Index a1 = 0; a1 < f; ++a1) {
        summary->sigma[free[a1]] = std::sqrt(covariance(a1, a1));
        for (Eigen::Index b1 = 0; b1 < f; ++b1) {
            const size_t at = free[a1] * p + free[b1];
            summary->covariance[at] = covariance(a1, b1);
            summary->correlation[at] =
                covariance(a1, b1) / std::sqrt(covariance(a1, a1) * covariance(b1, b1));
        }
    }
    return outcome;
}

}  // namespace tessan::fit
