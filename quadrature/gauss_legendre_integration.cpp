/*
 * Integrates a callback with Gauss-Legendre rules in one or two dimensions. A half rule is chosen
 * first, from the tables or by computation, and its nodes are mirrored about the midpoint of the
 * interval. Odd orders treat the centre node apart, since mirroring would count it twice. The
 * chosen rule object must outlive the node and weight pointers taken from it.
 */
#include <cmath>
#include <cstdint>

#include "kernels/memory/buffer.h"
#include "quadrature/gauss_legendre.h"
#include "quadrature/gauss_tables.h"

namespace {

// The non-negative half of the n-point rule: a stored table used in place, or, for
// an untabulated order, one computed into arrays this object owns.
class HalfRule {
public:
    // False when an untabulated order's arrays cannot be obtained.
    bool select(int32_t n) {
        for (const GaussLegendreRule& rule : glaw) {
            if (rule.order == n) {
                abscissae_ = rule.abscissae;
                weights_ = rule.weights;
                return true;
            }
        }
        // Widened before adding 1, so the largest int32_t cannot overflow. Order 21 gives m = 11:
        // the centre and ten positive nodes.
        const int64_t m = (static_cast<int64_t>(n) + 1) >> 1;
        if (!computedAbscissae_.allocate(m) || !computedWeights_.allocate(m)) return false;
        gauss_legendre_tbl(n, computedAbscissae_.data(), computedWeights_.data(), 1e-10);
        abscissae_ = computedAbscissae_.data();
        weights_ = computedWeights_.data();
        return true;
    }

    const double* abscissae() const { return abscissae_; }
    const double* weights() const { return weights_; }

private:
    const double* abscissae_ = nullptr;
    const double* weights_ = nullptr;
    tessan::Buffer<double> computedAbscissae_;
    tessan::Buffer<double> computedWeights_;
};

}  // namespace

double gauss_legendre(int32_t n, double (*f)(double x, void* data), void* data, double a,
                      double b) {
    if (n <= 0) return 0.0;
    HalfRule rule;
    if (!rule.select(n)) return NAN;
    const double* x = rule.abscissae();
    const double* w = rule.weights();
    const int32_t m = static_cast<int32_t>((static_cast<int64_t>(n) + 1) >> 1);

    // Maps [-1, 1] onto [a, b]. For a > b this is negative, which swaps each mirrored pair and
    // negates the final product.
    const double halfLength = (b - a) * 0.5;
    const double midpoint = (a + b) * 0.5;
    double sum = 0.0;
    int32_t k = 0;
    if (n % 2 == 1) {
        // The centre node is the midpoint itself, whatever the computed x[0] holds.
        sum = w[0] * f(midpoint, data);
        k = 1;
    }
    // For f = x^2 over [0, 2] with n = 2, the nodes are 1 +/- 0.57735 with weight 1; 2.4880 +
    // 0.1786 gives 2.6667, the exact 8/3.
    for (; k < m; ++k) {
        const double upper = f(midpoint + halfLength * x[k], data);
        const double lower = f(midpoint - halfLength * x[k], data);
        sum = sum + w[k] * (upper + lower);
    }
    return halfLength * sum;
}

double gauss_legendre_2D_cube(int32_t n, double (*f)(double x, double y, void* data),
                              void* data, double a, double b, double c, double d) {
    if (n <= 0) return 0.0;
    HalfRule rule;
    if (!rule.select(n)) return NAN;
    const double* x = rule.abscissae();
    const double* w = rule.weights();
    const int32_t m = static_cast<int32_t>((static_cast<int64_t>(n) + 1) >> 1);

    const double halfX = (b - a) * 0.5;
    const double midX = (a + b) * 0.5;
    const double halfY = (d - c) * 0.5;
    const double midY = (c + d) * 0.5;
    // The four mirrored nodes of (x[j], x[k]), evaluated and added in a fixed order.
    auto quartet = [&](int32_t j, int32_t k) {
        const double upperX = midX + halfX * x[j];
        const double lowerX = midX - halfX * x[j];
        const double upperY = midY + halfY * x[k];
        const double lowerY = midY - halfY * x[k];
        double q = f(upperX, upperY, data);
        q = q + f(upperX, lowerY, data);
        q = q + f(lowerX, upperY, data);
        q = q + f(lowerX, lowerY, data);
        return q;
    };

    double sum = 0.0;
    int32_t first = 0;
    // For n = 3, m is 2: one centre point, two on each centre line and one quartet of four make
    // the 9 points of the full grid. An even order has no centre lines, so its quartets start at
    // index 0.
    if (n % 2 == 1) {
        // The centre lines x = midX and y = midY carry the centre weight once.
        sum = (w[0] * w[0]) * f(midX, midY, data);
        double alongY = 0.0;
        for (int32_t k = 1; k < m; ++k) {
            const double upper = f(midX, midY + halfY * x[k], data);
            const double lower = f(midX, midY - halfY * x[k], data);
            alongY = alongY + w[k] * (upper + lower);
        }
        // The centre weight is common to the whole line, so it is applied once after the sum.
        sum = sum + alongY * w[0];
        double alongX = 0.0;
        for (int32_t k = 1; k < m; ++k) {
            const double upper = f(midX + halfX * x[k], midY, data);
            const double lower = f(midX - halfX * x[k], midY, data);
            alongX = alongX + w[k] * (upper + lower);
        }
        sum = sum + alongX * w[0];
        first = 1;
    }
    for (int32_t j = first; j < m; ++j) {
        for (int32_t k = first; k < m; ++k) sum = sum + (w[j] * w[k]) * quartet(j, k);
    }
    // The product of half lengths scales the area; reversing one interval changes the sign,
    // reversing both restores it.
    return (halfX * halfY) * sum;
}
