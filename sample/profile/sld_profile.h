// The SLD depth profile of a film: the real SLD against the depth z below the top of
// the first layer, each interface an error-function step of its roughness, as the
// kernels' roughness factor assumes; for polarised neutrons the magnetic SLD beside
// it, stepping at the same interfaces (spin up sees sld + msld, spin down sld - msld).
#ifndef TESSAN_SAMPLE_PROFILE_SLD_PROFILE_H
#define TESSAN_SAMPLE_PROFILE_SLD_PROFILE_H

#include <cstdint>
#include <vector>

#include "formats/global_setting.h"
#include "kernels/model/coefficient_layouts.h"
#include "kernels/model/layer_model.h"

namespace tessan::cli {

struct SldProfile {
    std::vector<double> z;    // Å, 0 at the fronting medium's interface
    std::vector<double> sld;  // 1e-6/Å², real part; a layer's solvent fraction mixed in
    std::vector<double> msld;  // 1e-6/Å², magnetic; empty unless the layout has one
};

// `points` depths from 4 roughnesses above the first interface to 4 below the last.
// The multilayer block is inserted as the kernels insert it. The absorbing layout gives
// its real SLD, the magnetic one its nuclear SLD in `sld` and its magnetic SLD in `msld`.
SldProfile sldProfile(const std::vector<double>& coefficients, CoefficientLayout layout,
                      MultilayerBlock block, int points = 400);

// The profile at other depths, linearly interpolated; its end values beyond its ends,
// where the media are uniform. For comparing the profiles of several films or draws.
SldProfile profileAtDepths(const SldProfile& profile, const std::vector<double>& z);

// The block the plug-in inserts for a wave with `blockLayers` block layers, from the
// --set globals, as the kernels read them.
MultilayerBlock blockFromGlobals(const std::vector<GlobalSetting>& globals, int64_t blockLayers);

}  // namespace tessan::cli

#endif
