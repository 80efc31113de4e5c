// The SLD depth profile of a film: the real SLD (10⁻⁶ Å⁻²) against the depth z (Å) from
// the fronting medium's interface, each interface an error-function step as wide as
// its roughness,
//   rho(z) = rho_0 + sum_i (rho_(i+1) - rho_i) (1 + erf((z - z_i) / (sigma_i sqrt 2))) / 2,
// with media i = 0 (fronting) ... N + 1 (backing) and interface i at the summed
// thickness of layers 1 ... i. A layer's solvent fraction is filled with the backing
// medium, as the kernels mix it. A multilayer block is not drawn.
#ifndef TESSAN_FIT_SLD_PROFILE_H
#define TESSAN_FIT_SLD_PROFILE_H

#include <cstddef>
#include <vector>

#include "kernels/coefficient_layouts.h"

namespace tessan::fit {

// Which SLD of the magnetic layout a profile shows; the other layouts have only the
// nuclear one (Magnetic gives 0 everywhere for them).
enum class ProfilePart { Nuclear, Magnetic };

struct ProfileGrid {
    double zMin = 0;
    double zMax = 0;
};

// From 4 roughnesses (at least 10 Å) above the first interface to 4 below the last.
// `coefficients` holds a wave of the layout with entry 0 its layer count.
ProfileGrid profileGrid(CoefficientLayout layout, const std::vector<double>& coefficients);

// rho at every z.
std::vector<double> sldProfile(CoefficientLayout layout, const std::vector<double>& coefficients,
                               const std::vector<double>& z, ProfilePart part = ProfilePart::Nuclear);

// `points` evenly spaced depths over the grid.
std::vector<double> profileDepths(const ProfileGrid& grid, size_t points);

}  // namespace tessan::fit

#endif
