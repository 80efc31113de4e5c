/*
 * Pairs the points of two curves by Q and forms the normalised difference and its error for each
 * pair. Spin-up points without a partner are dropped.
 */
#include "fit/results/spin_asymmetry.h"

#include <cmath>

namespace tessan::fit {

SpinAsymmetry spinAsymmetry(const std::vector<double>& qUp, const std::vector<double>& up,
                            const std::vector<double>& dUp, const std::vector<double>& qDown,
                            const std::vector<double>& down, const std::vector<double>& dDown) {
    SpinAsymmetry a;
    size_t j = 0;  // both curves ascend in Q as measured; a fresh search covers any order
    for (size_t i = 0; i < qUp.size(); ++i) {
        const auto same = [&](size_t k) { return std::fabs(qDown[k] - qUp[i]) <= 1e-9 * std::fabs(qUp[i]); };
        // After a match j already stands at the next candidate, so curves on the same Q grid need
        // no search. A miss leaves j at the end, which makes the next point search from the start.
        if (j >= qDown.size() || !same(j)) {
            j = 0;
            while (j < qDown.size() && !same(j)) ++j;
            if (j == qDown.size()) continue;
        }
        const double u = up[i], d = down[j], sum = u + d;
        a.q.push_back(qUp[i]);
        a.value.push_back((u - d) / sum);
        const double eu = dUp.empty() ? 0 : dUp[i], ed = dDown.empty() ? 0 : dDown[j];
        // For u = 3, d = 1 and both errors 0.1 the value is 0.5 and the error 2 sqrt(0.1) / 16 =
        // 0.04.
        a.error.push_back(2 * std::sqrt(d * d * eu * eu + u * u * ed * ed) / (sum * sum));
        ++j;
    }
    return a;
}

}  // namespace tessan::fit
