// Gaussian resolution smearing by Gauss-Legendre quadrature.
//
// Each output point j is the integral of the reflectivity K against a normalised
// Gaussian of standard deviation sigma_j = FWHM_j / 2.3548200450309493, over
// +-3.5 sigma_j, by a G-point rule:
//   out[j] = 3.5 * sum_g w_g exp(-(3.5 x_g)^2 / 2) / sqrt(2 pi) * K(Q_j + 3.5 sigma_j x_g) + b.
// The kernels compute K on the nodes with the background switched off, in a private
// copy of the coefficients; the background b is added as stored. Each slice of output
// points places its own nodes and folds its own sums, so that a spread call hands its
// threads nothing but the Q and FWHM values and gets back one value per point.
#ifndef TESSAN_DRIVERS_SMEARING_H
#define TESSAN_DRIVERS_SMEARING_H

#include <cstdint>
#include <vector>

#include "drivers/threads/worker_args.h"
#include "kernels/memory/buffer.h"

namespace tessan {

// Quadrature points per Q: V_gausspoints truncated toward zero, 17 when absent.
int32_t readGaussPoints();

// A batch kernel of kernels/batch/batch.h.
using BatchKernelFunction = int (*)(const double* coefs, double* results, const double* qValues,
                                    int64_t points, int32_t mullayers, int32_t appendlayer,
                                    int32_t mulrep);

// Everything the slices of one smeared call share, read only while they run.
struct SmearingPlan {
    int64_t outputs = 0;          // output points of the call; FWHM j follows Q j by this many
    int32_t nodesPerPoint = 0;    // G
    std::vector<double> abscissae;  // of the G-point rule, on [-1, 1]
    std::vector<double> weights;    // the rule's weights times the Gaussian, one per node
    Buffer<double> coefs;         // private coefficients with the background entry 0
    double background = 0;        // added to every point as stored
    BatchKernelFunction kernel = nullptr;
    Buffer<double> results;       // one per output point, written by the slices
};

// Prepares the plan for `outputs` points of a call whose coefficients are `coefs`.
// Returns 0, or 1 when G is negative, the node count overflows, memory runs out, or
// the weight cache is unavailable.
int prepareSmearing(int64_t outputs, int32_t nodesPerPoint, const double* coefs, int64_t coefCount,
                    int backgroundIndex, BatchKernelFunction kernel, SmearingPlan* plan);

// The smeared reflectivity of the slice's output points: `slice.points` points whose
// Q values start at `slice.qValues`, into `slice.results`, by `slice.smearing`.
// Returns 0, or 1 when the nodes of a point beyond 1 024 nodes find no memory, or the
// kernel's code; the slice's results are then incomplete.
int smearedReflectivities(const WorkerArgs& slice);

// smearedReflectivities on the record, as a thread entry.
void* smearedThreadWorker(void* args);

}  // namespace tessan

#endif
