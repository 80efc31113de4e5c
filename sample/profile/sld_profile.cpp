#include "sample/profile/sld_profile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessan::cli {

namespace {

struct Slab {
    double sld;        // 1e-6/Å²
    double msld;       // 1e-6/Å², magnetic; 0 outside the magnetic layout
    double thickness;  // Å; 0 for the backing
    double roughness;  // Å, of the interface above it
};

// Each interface's step is 0.5 (1 + erf((z - depth) / (sqrt 2 sigma))); erf is exactly
// -1 or 1 in double precision beyond 6, so an interface farther than this many sigma
// from z contributes exactly 0 or its whole change of SLD.
constexpr double kStepReach = 6.0 * 1.4142135623730951 + 0.5;
// A repeated block is drawn copy by copy only near each depth: the copies far above
// or below it add their whole change or nothing. When more copies than this lie near
// one depth (copies far thinner than the roughness), every few of them is summed with
// a weight, which is exact for copies of no thickness: a billion copies cost what a
// few thousand do.
constexpr int64_t kCopiesNearADepth = 4096;

// floor(x) within [lo, hi]; lo for NaN.
int64_t copyIndex(double x, int64_t lo, int64_t hi) {
    x = std::floor(x);
    if (!(x >= double(lo))) return lo;
    if (!(x <= double(hi))) return hi;
    return static_cast<int64_t>(x);
}

// The SLD at depth z: the fronting's, plus each interface's change of SLD times its step.
struct Accumulator {
    double z;
    double value, above;        // SLD so far, and of the medium above the next interface
    double magnetic, magneticAbove;

    void add(const Slab& slab, double depth, double weight = 1.0) {
        const double sigma = std::fabs(slab.roughness);
        const double step = sigma > 0 ? 0.5 * (1 + std::erf((z - depth) / (std::sqrt(2.0) * sigma)))
                                      : (z >= depth ? 1.0 : 0.0);
        value += (slab.sld - above) * step * weight;
        above = slab.sld;
        magnetic += (slab.msld - magneticAbove) * step * weight;
        magneticAbove = slab.msld;
    }
    // Past interfaces: their whole change, as add() gives it far above z.
    void pass(const Slab& slab) {
        value += slab.sld - above;
        above = slab.sld;
        magnetic += slab.msld - magneticAbove;
        magneticAbove = slab.msld;
    }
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
    // The stack as the kernels build it: the layers above the block, `copies` copies of
    // the block's layers, the layers below it and the backing.
    const int64_t blockLayers = (static_cast<int64_t>(c.size()) - header) / 4 - layers;
    const bool inserted = block.insertedInto(layers) && block.mullayers <= blockLayers;
    const int64_t splitAt = inserted ? block.appendlayer : layers;
    const int64_t copies = inserted ? block.mulrep : 0;
    std::vector<Slab> above, unit, below;
    for (int64_t k = 1; k <= layers; ++k) (k <= splitAt ? above : below).push_back(slab(k));
    if (copies > 0)
        for (int64_t j = 1; j <= block.mullayers; ++j) unit.push_back(slab(layers + j));
    below.push_back({backing, backingMsld, 0.0, roughnessBacking});

    // Depths of the interfaces at the top of each slab, and the block's period.
    double widest = 1.0;
    auto depthsOf = [&widest](const std::vector<Slab>& slabs, double top, std::vector<double>* depths) {
        for (const Slab& s : slabs) {
            depths->push_back(top);
            top += s.thickness;
            widest = std::max(widest, std::fabs(s.roughness));
        }
        return top;
    };
    std::vector<double> aboveDepth, unitOffset, belowDepth;
    const double blockTop = depthsOf(above, 0.0, &aboveDepth);
    const double period = depthsOf(unit, 0.0, &unitOffset);
    depthsOf(below, blockTop + double(copies) * period, &belowDepth);
    const double reach = kStepReach * widest;

    SldProfile profile;
    const double from = -4 * widest, to = belowDepth.back() + 4 * widest;
    for (int p = 0; p < points; ++p) {
        Accumulator sum{from + (to - from) * p / (points - 1), fronting, fronting, frontingMsld,
                        frontingMsld};
        for (size_t i = 0; i < above.size(); ++i) sum.add(above[i], aboveDepth[i]);
        if (copies > 0) {
            // The copies near z, from `first` to `last`. Those above them have passed:
            // copy 0 changes the SLD to the block's last layer's, and every later copy
            // returns to the SLD it started from. Those below add nothing.
            int64_t first = 0, last = -1;
            if (period > 0) {
                first = copyIndex((sum.z - reach - blockTop) / period, 0, copies);
                last = copyIndex((sum.z + reach - blockTop) / period, -1, copies - 1);
            } else if (sum.z - reach > blockTop) {
                first = copies;
            } else if (sum.z + reach >= blockTop) {
                last = copies - 1;
            }
            if (first > 0)
                for (const Slab& s : unit) sum.pass(s);
            int64_t r = first;
            const auto addCopy = [&](int64_t copy, double weight) {
                const double top = blockTop + double(copy) * period;
                for (size_t j = 0; j < unit.size(); ++j) sum.add(unit[j], top + unitOffset[j], weight);
            };
            if (r == 0 && last >= 0) addCopy(r++, 1.0);  // its first change differs from the others'
            const int64_t stride = std::max<int64_t>(1, (last - r + kCopiesNearADepth) / kCopiesNearADepth);
            for (; r <= last; r += stride) addCopy(r, double(std::min(stride, last - r + 1)));
            sum.above = unit.back().sld;
            sum.magneticAbove = unit.back().msld;
        }
        for (size_t i = 0; i < below.size(); ++i) sum.add(below[i], belowDepth[i]);
        profile.z.push_back(sum.z);
        profile.sld.push_back(sum.value);
        if (magnetic) profile.msld.push_back(sum.magnetic);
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
    // Truncated toward zero as the plug-in reads them; a value beyond 32 bits (or NaN)
    // reads as the most negative one, which requests no block.
    const auto truncated = [](double value) {
        if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(value);
    };
    MultilayerBlock block{0, 0, 0};
    for (const GlobalSetting& g : globals) {
        if (g.first == "Vmullayers") block.mullayers = truncated(g.second);
        if (g.first == "Vappendlayer") block.appendlayer = truncated(g.second);
        if (g.first == "Vmulrep") block.mulrep = truncated(g.second);
    }
    return block;
}

}  // namespace tessan::cli
