// Gaussian resolution smearing on the host side, for a function that does not smear
// its own curves (Tessan_bmagAll). It follows the plug-in's smearing exactly: the
// G-point Gauss-Legendre rule of the plug-in's quadrature code, nodes over
// +-3.5 sigma around each Q (sigma = FWHM / 2.3548200450309493), the same weight
// transform and the same order of summation, so that a spin state whose magnetic SLDs
// are all 0 smears to the bit as TessanAll smears the same film:
//   out[j] = 3.5 sum_g w_g exp(-(3.5 x_g)^2 / 2) / sqrt(2 pi) K(Q_j + 3.5 sigma_j x_g) + b,
// where K is the model without background (evaluate it with background 0) and b is
// the background as stored.
#ifndef TESSAN_FIT_HOST_SMEARING_H
#define TESSAN_FIT_HOST_SMEARING_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessan::fit {

class SmearingRule {
public:
    // The rule of `nodesPerPoint` (G >= 0) nodes; 17 is the plug-in's default.
    // Throws std::invalid_argument for G < 0.
    explicit SmearingRule(int nodesPerPoint);

    int nodesPerPoint() const { return static_cast<int>(abscissae_.size()); }

    // nodes[j * G + g] for the points' Q (Å⁻¹) and FWHM resolutions (Å⁻¹).
    void nodes(const double* q, const double* fwhm, size_t points, double* nodes) const;

    // Folds model values at the nodes, values[(j * G + g) * stride], into out[j] and adds
    // the background b as stored. A stride of 2 reads one part of interleaved
    // complex values.
    void fold(const double* values, ptrdiff_t stride, size_t points, double background,
              double* out) const;

private:
    std::vector<double> abscissae_;  // ascending, on [-1, 1]
    std::vector<double> weights_;    // transformed: w exp(-(3.5 x)^2 / 2) / sqrt(2 pi)
};

}  // namespace tessan::fit

#endif
