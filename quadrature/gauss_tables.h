// Stored Gauss-Legendre rules and the Legendre recurrence factors.
#ifndef TESSAN_QUADRATURE_GAUSS_TABLES_H
#define TESSAN_QUADRATURE_GAUSS_TABLES_H

#include <cstdint>

// ltbl[k] = 1.0 - 1.0/k for 2 <= k <= 1023, the factor (k-1)/k of the recurrence.
extern const double ltbl[1024];

// One stored rule: the (n + 1) / 2 non-negative abscissae in ascending order (the
// centre 0.0 first for odd n) and their weights, each the double nearest the exact value.
struct GaussLegendreRule {
    int32_t order;
    const double* abscissae;
    const double* weights;
};

// Orders 2..20, 32, 64, 96, 100, 128, 256, 512, 1024, ascending.
constexpr int kStoredRuleCount = 27;
extern const GaussLegendreRule glaw[kStoredRuleCount];

#endif
