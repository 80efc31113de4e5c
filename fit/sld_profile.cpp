/*
 * Turns a coefficient wave into a curve of SLD against depth. stackOf unpacks the layout into
 * media and interfaces, profileGrid derives a depth range from them, profileDepths spaces points
 * over such a range, and sldProfile adds up one smoothed step per interface at the given depths. A
 * wave too short for its layer count gives an empty stack, which ends as the range -10 to 10 and a
 * profile of zeros.
 */
#include "fit/sld_profile.h"

#include <algorithm>
#include <cmath>

namespace tessan::fit {

namespace {

// The film as media and interfaces.
struct Stack {
    // Once filled, sld is one longer than the other two: interface i lies between sld[i] and sld[i
    // + 1].
    std::vector<double> sld;        // media 0 ... N + 1
    std::vector<double> depth;      // interfaces 0 ... N
    std::vector<double> roughness;  // interfaces 0 ... N
};

Stack stackOf(CoefficientLayout layout, const std::vector<double>& c, ProfilePart part) {
    Stack s;
    // A fractional layer count is cut to a whole number and a negative one counts as no layers.
    const int64_t n = c.empty() ? 0 : std::max<int64_t>(0, static_cast<int64_t>(c[0]));
    const bool magnetic = part == ProfilePart::Magnetic;
    double fronting = 0, backing = 0, backingRoughness = 0;
    std::vector<double> thickness, sld, roughness;
    if (layout == CoefficientLayout::Real) {
        // Checked before any other entry is read: 6 general entries and 4 per layer, so two layers
        // need 14.
        if (c.size() < static_cast<size_t>(6 + 4 * n)) return s;
        fronting = magnetic ? 0 : c[real_layout::kSldFronting];
        backing = magnetic ? 0 : c[real_layout::kSldBacking];
        backingRoughness = c[real_layout::kRoughnessBacking];
        for (int64_t k = 1; k <= n; ++k) {
            const double solvent = c[real_layout::solvent(k)] / 100;
            thickness.push_back(c[real_layout::thickness(k)]);
            // The solvent entry is a percentage. A layer of SLD 4 with 25 % of a backing of 6.36
            // gets 0.75 x 4 + 0.25 x 6.36 = 4.59.
            sld.push_back(magnetic ? 0 : (1 - solvent) * c[real_layout::sld(k)] + solvent * backing);
            roughness.push_back(c[real_layout::roughness(k)]);
        }
    } else {
        // The absorbing and magnetic layouts share their places; the third entry of a
        // layer is the magnetic SLD only in the magnetic layout.
        if (c.size() < static_cast<size_t>(8 + 4 * n)) return s;
        const bool hasMagnetic = layout == CoefficientLayout::Magnetic;
        // Chooses the same part for the fronting, the backing and the layers, so one stack never
        // mixes nuclear and magnetic values. This branch mixes in no solvent.
        const auto pick = [&](double nuclear, double msld) {
            return magnetic ? (hasMagnetic ? msld : 0) : nuclear;
        };
        fronting = pick(c[magnetic_layout::kSldFronting], c[magnetic_layout::kMsldFronting]);
        backing = pick(c[magnetic_layout::kSldBacking], c[magnetic_layout::kMsldBacking]);
        backingRoughness = c[magnetic_layout::kRoughnessBacking];
        for (int64_t k = 1; k <= n; ++k) {
            thickness.push_back(c[magnetic_layout::thickness(k)]);
            sld.push_back(pick(c[magnetic_layout::sld(k)], c[magnetic_layout::msld(k)]));
            roughness.push_back(c[magnetic_layout::roughness(k)]);
        }
    }
    s.sld.push_back(fronting);
    s.sld.insert(s.sld.end(), sld.begin(), sld.end());
    s.sld.push_back(backing);
    double z = 0;
    // Interface k is the top of layer k + 1 and takes that layer's roughness; the last one takes
    // the backing's. Thicknesses 20 and 30 put the interfaces at 0, 20 and 50.
    for (int64_t k = 0; k <= n; ++k) {
        s.depth.push_back(z);
        s.roughness.push_back(k < n ? roughness[static_cast<size_t>(k)] : backingRoughness);
        if (k < n) z += thickness[static_cast<size_t>(k)];
    }
    return s;
}

}  // namespace

ProfileGrid profileGrid(CoefficientLayout layout, const std::vector<double>& coefficients) {
    const Stack s = stackOf(layout, coefficients, ProfilePart::Nuclear);
    if (s.depth.empty()) return {-10, 10};
    // The sign of a roughness is ignored, as in sldProfile. A roughness of 5 gives a margin of 20
    // Å, one of 2 the minimum of 10 Å.
    const double top = std::max(10.0, 4 * std::fabs(s.roughness.front()));
    const double bottom = std::max(10.0, 4 * std::fabs(s.roughness.back()));
    // Searched rather than taken from the ends, since a negative thickness puts an interface above
    // the one before it.
    const auto [lo, hi] = std::minmax_element(s.depth.begin(), s.depth.end());
    return {*lo - top, *hi + bottom};
}

std::vector<double> sldProfile(CoefficientLayout layout, const std::vector<double>& coefficients,
                               const std::vector<double>& z, ProfilePart part) {
    const Stack s = stackOf(layout, coefficients, part);
    // Starts at the fronting SLD everywhere; the steps then add up to the backing SLD far below
    // the last interface.
    std::vector<double> rho(z.size(), s.sld.empty() ? 0 : s.sld.front());
    for (size_t i = 0; i < s.depth.size(); ++i) {
        const double step = s.sld[i + 1] - s.sld[i];
        const double width = std::fabs(s.roughness[i]) * std::sqrt(2.0);
        for (size_t p = 0; p < z.size(); ++p) {
            const double t = z[p] - s.depth[i];
            // Zero roughness would divide by zero, so it becomes a sharp step, with one half
            // exactly at the interface as erf gives there.
            const double fraction = width > 0 ? 0.5 * (1 + std::erf(t / width)) : (t < 0 ? 0 : t > 0 ? 1 : 0.5);
            rho[p] += step * fraction;
        }
    }
    return rho;
}

std::vector<double> profileDepths(const ProfileGrid& grid, size_t points) {
    std::vector<double> z(points);
    for (size_t i = 0; i < points; ++i)
        z[i] = points > 1 ? grid.zMin + (grid.zMax - grid.zMin) * static_cast<double>(i) /
                                           static_cast<double>(points - 1)
                          : grid.zMin;
    return z;
}

}  // namespace tessan::fit
