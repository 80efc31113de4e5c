#include "drivers/smearing/smearing.h"

#include <algorithm>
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
// Nodes placed and computed at a time: enough to amortise a kernel call's tables, few
// enough to stay on the stack and in the first-level cache (16 KiB with their values).
constexpr int64_t kNodesAtATime = 1024;
}  // namespace

int32_t readGaussPoints() {
    double re = 0, im = 0;
    if (FetchNumVar("V_gausspoints", &re, &im) == -1) return 17;
    return truncateToInt32(re);
}

int prepareSmearing(int64_t outputs, int32_t nodesPerPoint, const double* coefs, int64_t coefCount,
                    int backgroundIndex, BatchKernelFunction kernel, SmearingPlan* plan) {
    const int64_t g = nodesPerPoint;
    if (g < 0) return 1;
    if (g != 0 && outputs > std::numeric_limits<int64_t>::max() / g) return 1;
    if (!plan->results.allocate(outputs) || !plan->coefs.allocate(coefCount)) return 1;
    if (pinstance == nullptr) return 1;
    try {
        pinstance->getGaussWeight(nodesPerPoint, plan->abscissae, plan->weights);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    plan->outputs = outputs;
    plan->nodesPerPoint = nodesPerPoint;
    plan->background = coefs[backgroundIndex];
    plan->kernel = kernel;
    for (int64_t k = 0; k < g; ++k) {
        const double t = plan->abscissae[k] * kHalfRange;
        plan->weights[k] = std::exp(t * t * -0.5) * plan->weights[k] / kSqrtTwoPi;
    }
    for (int64_t i = 0; i < coefCount; ++i) plan->coefs[i] = coefs[i];
    plan->coefs[backgroundIndex] = 0;
    return 0;
}

namespace {

// The nodes of `count` points from point `first` into `nodes`, point by point.
void placeNodes(const SmearingPlan& plan, const double* q, const double* fwhm, int64_t first,
                int64_t count, double* nodes) {
    const int64_t g = plan.nodesPerPoint;
    const double* x = plan.abscissae.data();
    for (int64_t j = first; j < first + count; ++j) {
        const double sigma = fwhm[j] / kFwhmPerSigma;
        const double lo = sigma * -kHalfRange + q[j];
        const double hi = sigma * kHalfRange + q[j];
        double* at = nodes + (j - first) * g;
        for (int64_t k = 0; k < g; ++k) at[k] = ((hi - lo) * x[k] + hi + lo) * 0.5;
    }
}

// Each point's weighted sum over its nodes, in node order. Four points are summed side
// by side: each sum is a chain of dependent additions, and one chain alone leaves the
// processor waiting for each addition in turn.
void foldPoints(const SmearingPlan& plan, const double* values, int64_t count, double* out) {
    const int64_t g = plan.nodesPerPoint;
    const double* w = plan.weights.data();
    int64_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const double* v = values + j * g;
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int64_t k = 0; k < g; ++k) {
            s0 += v[k] * w[k];
            s1 += v[g + k] * w[k];
            s2 += v[2 * g + k] * w[k];
            s3 += v[3 * g + k] * w[k];
        }
        out[j] = s0 * kHalfRange + plan.background;
        out[j + 1] = s1 * kHalfRange + plan.background;
        out[j + 2] = s2 * kHalfRange + plan.background;
        out[j + 3] = s3 * kHalfRange + plan.background;
    }
    for (; j < count; ++j) {
        double sum = 0;
        for (int64_t k = 0; k < g; ++k) sum += values[j * g + k] * w[k];
        out[j] = sum * kHalfRange + plan.background;
    }
}

}  // namespace

int smearedReflectivities(const WorkerArgs& slice) {
    const SmearingPlan& plan = *slice.smearing;
    const int64_t g = plan.nodesPerPoint;
    const double* q = slice.qValues;
    const double* fwhm = slice.qValues + plan.outputs;
    if (g == 0) {
        for (int64_t j = 0; j < slice.points; ++j) slice.results[j] = 0.0 * kHalfRange + plan.background;
        return 0;
    }
    // Whole points at a time, as many as a block of nodes holds: at least one.
    const int64_t pointsAtATime = std::max<int64_t>(1, kNodesAtATime / g);
    double onStack[2 * kNodesAtATime];
    Buffer<double> onHeap;
    double* nodes = onStack;
    if (pointsAtATime * g > kNodesAtATime) {
        if (!onHeap.allocate(2 * g)) return 1;
        nodes = onHeap.data();
    }
    double* values = nodes + pointsAtATime * g;
    for (int64_t first = 0; first < slice.points; first += pointsAtATime) {
        const int64_t count = std::min(pointsAtATime, slice.points - first);
        placeNodes(plan, q, fwhm, first, count, nodes);
        if (const int code = plan.kernel(plan.coefs.data(), values, nodes, count * g, slice.mullayers,
                                         slice.appendlayer, slice.mulrep);
            code != 0)
            return code;
        foldPoints(plan, values, count, slice.results + first);
    }
    return 0;
}

void* smearedThreadWorker(void* args) {
    const int code = smearedReflectivities(*static_cast<const WorkerArgs*>(args));
    return reinterpret_cast<void*>(static_cast<intptr_t>(code));
}

}  // namespace tessan
