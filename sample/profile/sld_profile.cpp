#include "sample/profile/sld_profile.h"

#include <algorithm>
#include <cmath>

namespace tessan::cli {

namespace {

struct Slab {
    double sld;        // 1e-6/Å²
    double msld;       // 1e-6/Å², magnetic; 0 outside the magnetic layout
    double thickness;  // Å; 0 for the backing
    double roughness;  // Å, of the interface above it
};

}  // namespace

SldProfile sldProfile(const std::vector<double>& c, CoefficientLayout layout,
                      MultilayerBlock block, int points) {
    const bool real = layout == CoefficientLayout::Real;
    const bool magnetic = layout == CoefficientLayout::Magnetic;
    const int header = layoutDescription(layout).header;
    const int64_t layers = c.empty() ? 0 : static_cast<int64_t>(c[0]);
    const double fronting = c[2];
    const double backing = real ? c[3] : c[4];
    // The magnetic layout's header: sld, msld of the fronting, then of the backing.
    const double frontingMsld = magnetic ? c[3] : 0.0, backingMsld = magnetic ? c[5] : 0.0;
    const double roughnessBacking = c[static_cast<size_t>(header - 1)];
    // Layer k's four entries start at header + 4 (k - 1): thickness, sld, solvent or
    // imaginary part or magnetic SLD, roughness.
    auto slab = [&](int64_t k) {
        const size_t at = static_cast<size_t>(header + 4 * (k - 1));
        double sld = c[at + 1];
        if (real) sld = sld * (100 - c[at + 2]) / 100 + backing * c[at + 2] / 100;
        return Slab{sld, magnetic ? c[at + 2] : 0.0, std::fabs(c[at]), c[at + 3]};
    };
    std::vector<Slab> stack;
    const int64_t blockLayers = (static_cast<int64_t>(c.size()) - header) / 4 - layers;
    const bool inserted = block.insertedInto(layers) && block.mullayers <= blockLayers;
    for (int64_t k = 1; k <= layers; ++k) {
        if (inserted && k - 1 == block.appendlayer) {
            for (int r = 0; r < block.mulrep; ++r)
                for (int64_t j = 1; j <= block.mullayers; ++j) stack.push_back(slab(layers + j));
        }
        stack.push_back(slab(k));
    }
    if (inserted && block.appendlayer == layers) {
        for (int r = 0; r < block.mulrep; ++r)
            for (int64_t j = 1; j <= block.mullayers; ++j) stack.push_back(slab(layers + j));
    }
    stack.push_back({backing, backingMsld, 0.0, roughnessBacking});

    // The kernels give each interface the roughness of the medium below it.
    std::vector<double> depth(stack.size());
    double z = 0.0, widest = 1.0;
    for (size_t i = 0; i < stack.size(); ++i) {
        depth[i] = z;
        z += stack[i].thickness;
        widest = std::max(widest, std::fabs(stack[i].roughness));
    }
    SldProfile profile;
    const double from = -4 * widest, to = depth.back() + 4 * widest;
    for (int p = 0; p < points; ++p) {
        const double at = from + (to - from) * p / (points - 1);
        double value = fronting, above = fronting;
        double magneticValue = frontingMsld, magneticAbove = frontingMsld;
        for (size_t i = 0; i < stack.size(); ++i) {
            const double sigma = std::fabs(stack[i].roughness);
            const double step = sigma > 0 ? 0.5 * (1 + std::erf((at - depth[i]) / (std::sqrt(2.0) * sigma)))
                                          : (at >= depth[i] ? 1.0 : 0.0);
            value += (stack[i].sld - above) * step;
            above = stack[i].sld;
            magneticValue += (stack[i].msld - magneticAbove) * step;
            magneticAbove = stack[i].msld;
        }
        profile.z.push_back(at);
        profile.sld.push_back(value);
        if (magnetic) profile.msld.push_back(magneticValue);
    }
    return profile;
}

SldProfile profileAtDepths(const SldProfile& profile, const std::vector<double>& z) {
    auto interpolated = [&](const std::vector<double>& values) {
        std::vector<double> at;
        if (values.empty()) return at;
        for (double x : z) {
            const auto above = std::lower_bound(profile.z.begin(), profile.z.end(), x);
            if (above == profile.z.begin()) {
                at.push_back(values.front());
            } else if (above == profile.z.end()) {
                at.push_back(values.back());
            } else {
                const size_t i = static_cast<size_t>(above - profile.z.begin());
                const double t = (x - profile.z[i - 1]) / (profile.z[i] - profile.z[i - 1]);
                at.push_back(values[i - 1] + t * (values[i] - values[i - 1]));
            }
        }
        return at;
    };
    return {z, interpolated(profile.sld), interpolated(profile.msld)};
}

MultilayerBlock blockFromGlobals(const std::vector<GlobalSetting>& globals, int64_t blockLayers) {
    if (blockLayers == 0) return kNoBlock;
    MultilayerBlock block{0, 0, 0};
    for (const GlobalSetting& g : globals) {
        if (g.first == "Vmullayers") block.mullayers = static_cast<int32_t>(g.second);
        if (g.first == "Vappendlayer") block.appendlayer = static_cast<int32_t>(g.second);
        if (g.first == "Vmulrep") block.mulrep = static_cast<int32_t>(g.second);
    }
    return block;
}

}  // namespace tessan::cli
