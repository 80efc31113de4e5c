/*
 * Draws the scattering length density against depth for a coefficient vector. The layers are first
 * unrolled into a flat stack from the fronting side to the backing, with the repeated block
 * expanded at its place, and then each interface adds a smoothed step to the value at every
 * sampled depth. blockFromGlobals supplies the block description from named settings.
 */
#include "cli/model/sld_profile.h"

#include <algorithm>
#include <cmath>

namespace tessan::cli {

namespace {

struct Slab {
    double sld;        // 1e-6/Å²
    double thickness;  // Å; 0 for the backing
    double roughness;  // Å, of the interface above it
};

}  // namespace

// Needs the complete header in c, and at least two points because the spacing divides by points -
// 1.
SldProfile sldProfile(const std::vector<double>& c, CoefficientLayout layout,
                      MultilayerBlock block, int points) {
    const bool real = layout == CoefficientLayout::Real;
    const int header = layoutDescription(layout).header;
    const int64_t layers = c.empty() ? 0 : static_cast<int64_t>(c[0]);
    const double fronting = c[2];
    const double backing = real ? c[3] : c[4];
    const double roughnessBacking = c[static_cast<size_t>(header - 1)];
    // Layer k's four entries start at header + 4 (k - 1): thickness, sld, solvent or
    // imaginary part, roughness.
    auto slab = [&](int64_t k) {
        const size_t at = static_cast<size_t>(header + 4 * (k - 1));
        double sld = c[at + 1];
        // The solvent entry is a percentage of the layer filled with backing material: sld 4 with
        // 25 % solvent over a backing of 6 gives 3 + 1.5 = 4.5.
        if (real) sld = sld * (100 - c[at + 2]) / 100 + backing * c[at + 2] / 100;
        return Slab{sld, std::fabs(c[at]), c[at + 3]};
    };
    std::vector<Slab> stack;
    // The block's layers are stored after the ordinary ones. With a header of 6, 26 entries and 3
    // layers, (26 - 6) / 4 - 3 leaves 2 for the block.
    const int64_t blockLayers = (static_cast<int64_t>(c.size()) - header) / 4 - layers;
    const bool inserted = block.insertedInto(layers) && block.mullayers <= blockLayers;
    for (int64_t k = 1; k <= layers; ++k) {
        // An appendlayer of 1 puts the repeats between layers 1 and 2, and 0 puts them before the
        // first.
        if (inserted && k - 1 == block.appendlayer) {
            for (int r = 0; r < block.mulrep; ++r)
                for (int64_t j = 1; j <= block.mullayers; ++j) stack.push_back(slab(layers + j));
        }
        stack.push_back(slab(k));
    }
    // The loop never reaches k - 1 == layers, so a block directly above the backing is added here;
    // this also covers a stack without ordinary layers.
    if (inserted && block.appendlayer == layers) {
        for (int r = 0; r < block.mulrep; ++r)
            for (int64_t j = 1; j <= block.mullayers; ++j) stack.push_back(slab(layers + j));
    }
    stack.push_back({backing, 0.0, roughnessBacking});

    // The kernels give each interface the roughness of the medium below it.
    std::vector<double> depth(stack.size());
    // Starting at 1 keeps a margin of 4 Å on both sides even when all interfaces are sharp.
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
        for (size_t i = 0; i < stack.size(); ++i) {
            const double sigma = std::fabs(stack[i].roughness);
            // The step rises from 0 to 1 and is 0.5 at the interface; zero roughness needs its own
            // case to avoid a division by zero.
            const double step = sigma > 0 ? 0.5 * (1 + std::erf((at - depth[i]) / (std::sqrt(2.0) * sigma)))
                                          : (at >= depth[i] ? 1.0 : 0.0);
            // The differences telescope, so once all steps have reached 1 the value is the
            // backing's.
            value += (stack[i].sld - above) * step;
            above = stack[i].sld;
        }
        profile.z.push_back(at);
        profile.sld.push_back(value);
    }
    return profile;
}

MultilayerBlock blockFromGlobals(const std::vector<GlobalSetting>& globals, int64_t blockLayers) {
    // Without block layers the globals are ignored. Otherwise a missing name counts as 0 and the
    // last of repeated names wins.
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
