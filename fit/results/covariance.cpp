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
// A column whose effect over its bounds is below this fraction of the largest column's
// is rounding: the data do not see the parameter.
constexpr double kZeroColumnFraction = 1e-10;

// The inverse of the included columns' J^T J; false when it is singular to rounding,
// with *weakest the included parameter that carries most of the undetermined direction.
bool invertNormalMatrix(const std::vector<double>& jacobian, size_t n, size_t p,
                        const std::vector<size_t>& included, Eigen::MatrixXd* covariance,
                        size_t* weakest) {
    const Eigen::Index f = static_cast<Eigen::Index>(included.size());
    Eigen::MatrixXd j(static_cast<Eigen::Index>(n), f);
    for (size_t i = 0; i < n; ++i) {
        for (Eigen::Index c = 0; c < f; ++c)
            j(static_cast<Eigen::Index>(i), c) = jacobian[i * p + included[size_t(c)]];
    }
    const Eigen::MatrixXd a = j.transpose() * j;
    // Scaled to unit diagonal, so that the condition test does not depend on units.
    const Eigen::VectorXd d = a.diagonal().cwiseSqrt();
    const Eigen::MatrixXd scaled = d.asDiagonal().inverse() * a * d.asDiagonal().inverse();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled);
    const Eigen::VectorXd& lambda = eigen.eigenvalues();  // ascending
    if (!(lambda(0) > kConditionLimit * lambda(f - 1))) {
        Eigen::Index at = 0;
        eigen.eigenvectors().col(0).cwiseAbs().maxCoeff(&at);
        *weakest = size_t(at);
        return false;
    }
    const Eigen::MatrixXd inverse = eigen.eigenvectors() * lambda.cwiseInverse().asDiagonal() *
                                    eigen.eigenvectors().transpose();
    *covariance = d.asDiagonal().inverse() * inverse * d.asDiagonal().inverse();
    // Exactly symmetric, as rounding in the products above need not leave it.
    *covariance = (0.5 * (*covariance + covariance->transpose())).eval();
    return true;
}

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
    summary->unweighted = false;
    for (const Measurement& m : evaluator.problem().measurements())
        summary->unweighted = summary->unweighted || m.unweighted;
    summary->sigma.assign(p, nan);
    summary->sigmaScaled.assign(p, nan);
    summary->sigmaHessian.clear();
    summary->atBound.assign(p, false);
    summary->notDetermined.assign(p, false);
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

    for (size_t k = 0; k < p; ++k) {
        const double lo = evaluator.lower()[k], hi = evaluator.upper()[k];
        const double margin =
            kAtBoundFraction * parameterScale(x[k], evaluator.scaleFloors()[k]);
        summary->atBound[k] = x[k] <= lo + margin || x[k] >= hi - margin;
    }
    std::vector<double> jacobian(n * p);
    if (jacobianAtX != nullptr) {
        jacobian.assign(jacobianAtX, jacobianAtX + n * p);
    } else {
        outcome = finiteDifferenceJacobian(evaluator, x.data(), r.data(), jacobian.data());
        if (!outcome.ok()) return outcome;
    }

    // Each column's effect on the residuals over its bounds' width.
    std::vector<double> effect(p, 0.0);
    double largest = 0.0;
    for (size_t k = 0; k < p; ++k) {
        double square = 0.0;
        for (size_t i = 0; i < n; ++i) square += jacobian[i * p + k] * jacobian[i * p + k];
        effect[k] = std::sqrt(square) * (evaluator.upper()[k] - evaluator.lower()[k]);
        if (std::isfinite(effect[k])) largest = std::max(largest, effect[k]);
    }
    std::vector<size_t> included;
    for (size_t k = 0; k < p; ++k) {
        summary->notDetermined[k] =
            !std::isfinite(effect[k]) || !(effect[k] > kZeroColumnFraction * largest);
        if (!summary->notDetermined[k]) included.push_back(k);
    }

    const double reduced = summary->reducedChi2();
    const double factor = std::isfinite(reduced) && reduced > 0 ? std::sqrt(reduced) : nan;
    // Unweighted, sigma is in the units of R itself and only the scaled sigma measures
    // what the data fix; that is the one compared with the bounds.
    const double judged = summary->unweighted ? factor : 1.0;

    // Leaves out one parameter at a time, the weakest first, until the rest are
    // determined: each removal changes the others' sigma.
    Eigen::MatrixXd covariance;
    while (!included.empty()) {
        size_t weakest = 0;
        if (!invertNormalMatrix(jacobian, n, p, included, &covariance, &weakest)) {
            summary->notDetermined[included[weakest]] = true;
            included.erase(included.begin() + static_cast<std::ptrdiff_t>(weakest));
            continue;
        }
        double worst = 1.0;
        size_t widest = included.size();
        for (size_t c = 0; c < included.size(); ++c) {
            const size_t k = included[c];
            const double ratio = judged * std::sqrt(covariance(Eigen::Index(c), Eigen::Index(c))) /
                                 (evaluator.upper()[k] - evaluator.lower()[k]);
            if (ratio > worst) worst = ratio, widest = c;
        }
        if (widest == included.size()) break;
        summary->notDetermined[included[widest]] = true;
        included.erase(included.begin() + static_cast<std::ptrdiff_t>(widest));
    }

    for (size_t a = 0; a < included.size(); ++a) {
        const size_t ka = included[a];
        if (summary->atBound[ka]) continue;
        const double va = covariance(Eigen::Index(a), Eigen::Index(a));
        summary->sigma[ka] = std::sqrt(va);
        summary->sigmaScaled[ka] = summary->sigma[ka] * factor;
        for (size_t b = 0; b < included.size(); ++b) {
            const size_t kb = included[b];
            if (summary->atBound[kb]) continue;
            const double cab = covariance(Eigen::Index(a), Eigen::Index(b));
            summary->covariance[ka * p + kb] = cab;
            summary->correlation[ka * p + kb] =
                cab / std::sqrt(va * covariance(Eigen::Index(b), Eigen::Index(b)));
        }
    }
    return outcome;
}

}  // namespace tessan::fit
