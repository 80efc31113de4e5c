// Gaussian resolution smearing by Gauss-Legendre quadrature.
//
// Each output point j is the integral of the reflectivity K against a normalised
// Gaussian of standard deviation sigma_j = FWHM_j / 2.3548200450309493, over
// +-3.5 sigma_j, by a G-point rule:
//   out[j] = 3.5 * sum_g w_g exp(-(3.5 x_g)^2 / 2) / sqrt(2 pi) * K(Q_j + 3.5 sigma_j x_g) + b.
// The kernels compute K on all nodes with the background switched off, in a private
// copy of the coefficients; the background b is added as stored.
#ifndef TESSAN_DRIVERS_SMEARING_H
#define TESSAN_DRIVERS_SMEARING_H

#include <cstdint>
#include <vector>

#include "kernels/memory/buffer.h"

namespace tessan {

// Quadrature points per Q: V_gausspoints truncated toward zero, 17 when absent.
int32_t readGaussPoints();

struct SmearingPlan {
    int64_t outputs = 0;       // output points
    int32_t nodesPerPoint = 0; // G
    Buffer<double> nodes;      // expanded Q values, outputs * G
    Buffer<double> values;     // kernel results at the nodes
    Buffer<double> coefs;      // private coefficients with the background entry 0
    std::vector<double> weights;  // transformed weights, one per node
};

// Builds the nodes and weights for `outputs` points whose Q values are qWave[0..outputs-1]
// and whose FWHM resolutions follow them. Returns 0, or 1 when G is negative, a size
// overflows, memory runs out, or the weight cache is unavailable.
int prepareSmearing(const double* qWave, int64_t outputs, int32_t nodesPerPoint,
                    const double* coefs, int64_t coefCount, int backgroundIndex,
                    SmearingPlan* plan);

// Folds the node values back into one value per point and adds the background.
void foldSmearing(const SmearingPlan& plan, double background, double* out);

}  // namespace tessan

#endif
