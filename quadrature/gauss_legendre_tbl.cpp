#include <cmath>
#include <cstdint>

#include "quadrature/gauss_legendre.h"
#include "quadrature/gauss_tables.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The factor (j - 1)/j of the recurrence j P_j = (2j - 1) x P_(j-1) - (j - 1) P_(j-2),
// written as P_j = t + (t - P_(j-2)) (j - 1)/j with t = x P_(j-1).
inline double recurrenceFactor(int64_t j) {
    return j <= 1023 ? ltbl[j] : static_cast<double>(j - 1) / static_cast<double>(j);
}

}  // namespace

void gauss_legendre_tbl(int32_t n, double* x, double* w, double eps) {
    const int64_t m = (static_cast<int64_t>(n) + 1) >> 1;
    if (m <= 0) return;

    const double order = n;
    // Starting values cos((4i - 1) pi / (4n + 2)) with the first correction of the
    // asymptotic expansion of the roots; close enough that Newton needs few passes.
    const double scale = 1.0 + (1.0 - 1.0 / order) / (-8.0 * order * order);
    const double step = 1.0 / (4.0 * order + 2.0);

    for (int64_t i = 1; i <= m; ++i) {
        double x0 = std::cos((static_cast<double>(4 * i - 1) * kPi) * step) * scale;
        double w0 = 0.0;
        double x1 = 0.0;
        double w1 = 0.0;
        for (int pass = 1;; ++pass) {
            double older = 1.0;  // P_(j-2)
            double old = x0;     // P_(j-1)
            for (int64_t j = 2; j <= n; ++j) {
                const double t = x0 * old;
                const double next = t + (t - older) * recurrenceFactor(j);
                older = old;
                old = next;
            }
            const double pn = old;
            const double pnMinus1 = older;
            const double dp = ((x0 * pn - pnMinus1) * order) / (x0 * x0 - 1.0);
            x1 = x0 - pn / dp;
            w1 = 2.0 / (((1.0 - x1 * x1) * dp) * dp);
            if (pass == 1) w0 = 2.0 / (((1.0 - x0 * x0) * dp) * dp);
            if ((std::fabs(x0 - x1) <= eps && std::fabs(w0 - w1) <= eps) || pass == 100) break;
            x0 = x1;
            w0 = w1;
        }
        x[m - i] = x1;
        w[m - i] = w1;
    }
}
