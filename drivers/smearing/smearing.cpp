#include "drivers/smearing/smearing.h"

#include <cmath>
#include <limits>
#include <new>

#include "host/multilayer_globals.h"
#include "host/xop_support.h"
#include "quadrature/gauss_weights.h"

namespace tessan {

namespace {
constexpr double kFwhmPerSigma = 2.3548200450309493;  // 2 sqrt(2 ln 2)
constexpr double kHalfRange = 3.5;                    // in standard deviations
constexpr double kSqrtTwoPi = 2.5066282746310002;
}  // namespace

int32_t readGaussPoints() {
    double re = 0, im = 0;
    if (FetchNumVar("V_gausspoints", &re, &im) == -1) return 17;
    return truncateToInt32(re);
}

int prepareSmearing(const double* qWave, int64_t outputs, int32_t nodesPerPoint,
                    const double* coefs, int64_t coefCount, int backgroundIndex,
                    SmearingPlan* plan) {
    const int64_t g = nodesPerPoint;
    if (g < 0) return 1;
    if (g != 0 && outputs > std::numeric_limits<int64_t>::max() / g) return 1;
    const int64_t points = outputs * g;
    if (!plan->nodes.allocate(points) || !plan->values.allocate(points) ||
        !plan->coefs.allocate(coefCount))
        return 1;
    if (pinstance == nullptr) return 1;
    std::vector<double> abscissae;
    try {
        pinstance->getGaussWeight(nodesPerPoint, abscissae, plan->weights);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    plan->outputs = outputs;
    plan->nodesPerPoint = nodesPerPoint;

    const double* q = qWave;
    const double* fwhm = qWave + outputs;
    for (int64_t j = 0; j < outputs; ++j) {
        const double sigma = fwhm[j] / kFwhmPerSigma;
        const double lo = sigma * -kHalfRange + q[j];
        const double hi = sigma * kHalfRange + q[j];
        double* nodes = plan->nodes.data() + j * g;
        for (int64_t k = 0; k < g; ++k) nodes[k] = ((hi - lo) * abscissae[k] + hi + lo) * 0.5;
    }
    for (int64_t k = 0; k < g; ++k) {
        const double t = abscissae[k] * kHalfRange;
        plan->weights[k] = std::exp(t * t * -0.5) * plan->weights[k] / kSqrtTwoPi;
    }

    for (int64_t i = 0; i < coefCount; ++i) plan->coefs[i] = coefs[i];
    plan->coefs[backgroundIndex] = 0;
    return 0;
}

void foldSmearing(const SmearingPlan& plan, double background, double* out) {
    const int64_t g = plan.nodesPerPoint;
    for (int64_t j = 0; j < plan.outputs; ++j) {
        double sum = 0;
        for (int64_t k = 0; k < g; ++k) sum += plan.values[j * g + k] * plan.weights[k];
        out[j] = sum * kHalfRange + background;
    }
}

}  // namespace tessan
