// The spin asymmetry of a polarised pair, A = (R_up - R_down) / (R_up + R_down), and its
// standard error propagated from independent errors of the two reflectivities:
//   dA = 2 sqrt(R_down^2 dR_up^2 + R_up^2 dR_down^2) / (R_up + R_down)^2.
#ifndef TESSAN_FIT_SPIN_ASYMMETRY_H
#define TESSAN_FIT_SPIN_ASYMMETRY_H

#include <vector>

namespace tessan::fit {

struct SpinAsymmetry {
    std::vector<double> q;      // Å⁻¹
    std::vector<double> value;  // A
    std::vector<double> error;  // dA; 0 for a model curve
};

// At the Q values the two curves have in common (equal to within 1e-9 relative), in
// the order of the spin-up curve. dUp and dDown may be empty (a model: no error).
SpinAsymmetry spinAsymmetry(const std::vector<double>& qUp, const std::vector<double>& up,
                            const std::vector<double>& dUp, const std::vector<double>& qDown,
                            const std::vector<double>& down, const std::vector<double>& dDown);

}  // namespace tessan::fit

#endif
