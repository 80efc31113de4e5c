#include "fit/evaluation/host_smearing.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "quadrature/gauss_legendre.h"

namespace tessan::fit {

namespace {
constexpr double kFwhmPerSigma = 2.3548200450309493;  // 2 sqrt(2 ln 2)
constexpr double kHalfRange = 3.5;                    // in standard deviations
constexpr double kSqrtTwoPi = 2.5066282746310002;
}  // namespace

SmearingRule::SmearingRule(int nodesPerPoint) {
    if (nodesPerPoint < 0) throw std::invalid_argument("a smearing rule needs at least 0 nodes");
    // The plug-in's routine gives the non-negative half, ascending and converged to the
    // last bit; the full rule mirrors it with the sign flipped, so it is symmetric to
    // the bit as the plug-in's cached rule is.
    const int n = nodesPerPoint;
    const int m = (n + 1) / 2;
    std::vector<double> x(static_cast<size_t>(m)), w(static_cast<size_t>(m));
    gauss_legendre_tbl(n, x.data(), w.data(), 1e-17);
    abscissae_.reserve(static_cast<size_t>(n));
    weights_.reserve(static_cast<size_t>(n));
    const int centre = (n % 2 != 0) ? 1 : 0;  // an odd rule's 0 comes first and is not mirrored
    for (int i = m - 1; i >= centre; --i) {
        abscissae_.push_back(-x[static_cast<size_t>(i)]);
        weights_.push_back(w[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < m; ++i) {
        abscissae_.push_back(x[static_cast<size_t>(i)]);
        weights_.push_back(w[static_cast<size_t>(i)]);
    }
    for (size_t g = 0; g < weights_.size(); ++g) {
        const double t = abscissae_[g] * kHalfRange;
        weights_[g] = std::exp(t * t * -0.5) * weights_[g] / kSqrtTwoPi;
    }
}

void SmearingRule::nodes(const double* q, const double* fwhm, size_t points, double* out) const {
    const size_t g = abscissae_.size();
    for (size_t j = 0; j < points; ++j) {
        const double sigma = fwhm[j] / kFwhmPerSigma;
        const double lo = sigma * -kHalfRange + q[j];
        const double hi = sigma * kHalfRange + q[j];
        for (size_t k = 0; k < g; ++k) out[j * g + k] = ((hi - lo) * abscissae_[k] + hi + lo) * 0.5;
    }
}

void SmearingRule::fold(const double* values, ptrdiff_t stride, size_t points, double background,
                        double* out) const {
    const size_t g = abscissae_.size();
    for (size_t j = 0; j < points; ++j) {
        double sum = 0;
        for (size_t k = 0; k < g; ++k)
            sum += values[static_cast<ptrdiff_t>(j * g + k) * stride] * weights_[k];
        out[j] = sum * kHalfRange + background;
    }
}

}  // namespace tessan::fit
