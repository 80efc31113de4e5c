// Names and units of every entry of the three coefficient layouts, the one description
// that the fitting library, the command line and the Python module read. The plug-in
// itself reads entries by the index functions of kernels/model/layer_model.h; the checks
// at the end of this header keep the two in step.
//
// Layer k (1 = next to the fronting medium) contributes four entries named with its
// number (`thickness1`, `sld1`, ...); block layer j (1 = the block's first layer)
// contributes `blockThickness1`, `blockSld1`, ...
#ifndef TESSAN_KERNELS_COEFFICIENT_LAYOUTS_H
#define TESSAN_KERNELS_COEFFICIENT_LAYOUTS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/model/layer_model.h"

namespace tessan {

enum class CoefficientLayout {
    Real,       // 6 + 4N (+ 4M): layers carry thickness, sld, solvent, roughness
    Absorbing,  // 8 + 4N (+ 4M): an imaginary SLD in place of the solvent
    Magnetic,   // 8 + 4N (+ 4M): a magnetic SLD in place of the imaginary one
};

struct LayoutField {
    std::string_view name;
    std::string_view unit;  // empty for pure numbers
};

// Units as printed: SLDs in 1e-6/Å², the absorbing layout's imaginary SLDs without
// that factor.
inline constexpr std::string_view kSldUnit = "1e-6 Å⁻²";
inline constexpr std::string_view kIsldUnit = "Å⁻²";
inline constexpr std::string_view kLengthUnit = "Å";
inline constexpr std::string_view kPercentUnit = "%";

struct LayoutDescription {
    std::string_view name;
    int header;                              // entries before layer 1
    std::array<LayoutField, 8> headerFields; // the first `header` are used
    std::array<LayoutField, 4> layerFields;  // base names, e.g. "thickness"
};

inline constexpr LayoutDescription kRealLayout{
    "real SLD",
    real_layout::kHeader,
    {{{"layerCount", ""},
      {"scale", ""},
      {"sldFronting", kSldUnit},
      {"sldBacking", kSldUnit},
      {"background", ""},
      {"roughnessBacking", kLengthUnit}}},
    {{{"thickness", kLengthUnit},
      {"sld", kSldUnit},
      {"solvent", kPercentUnit},
      {"roughness", kLengthUnit}}},
};

inline constexpr LayoutDescription kAbsorbingLayout{
    "absorbing",
    absorbing_layout::kHeader,
    {{{"layerCount", ""},
      {"scale", ""},
      {"sldFronting", kSldUnit},
      {"isldFronting", kIsldUnit},
      {"sldBacking", kSldUnit},
      {"isldBacking", kIsldUnit},
      {"background", ""},
      {"roughnessBacking", kLengthUnit}}},
    {{{"thickness", kLengthUnit},
      {"sld", kSldUnit},
      {"isld", kIsldUnit},
      {"roughness", kLengthUnit}}},
};

inline constexpr LayoutDescription kMagneticLayout{
    "magnetic",
    magnetic_layout::kHeader,
    {{{"layerCount", ""},
      {"scale", ""},
      {"sldFronting", kSldUnit},
      {"msldFronting", kSldUnit},
      {"sldBacking", kSldUnit},
      {"msldBacking", kSldUnit},
      {"background", ""},
      {"roughnessBacking", kLengthUnit}}},
    {{{"thickness", kLengthUnit},
      {"sld", kSldUnit},
      {"msld", kSldUnit},
      {"roughness", kLengthUnit}}},
};

inline constexpr const LayoutDescription& layoutDescription(CoefficientLayout layout) {
    return layout == CoefficientLayout::Real        ? kRealLayout
           : layout == CoefficientLayout::Absorbing ? kAbsorbingLayout
                                                    : kMagneticLayout;
}

// The layout each external function reads; false for a name that is not one of them.
// The point functions read the same layouts as their all-at-once forms.
inline bool layoutOfFunction(std::string_view function, CoefficientLayout* layout) {
    if (function == "Tessan" || function == "TessanAll" || function == "parrattReflectance") {
        *layout = CoefficientLayout::Real;
    } else if (function == "Tessan_imag" || function == "Tessan_imagAll") {
        *layout = CoefficientLayout::Absorbing;
    } else if (function == "Tessan_bmagAll") {
        *layout = CoefficientLayout::Magnetic;
    } else {
        return false;
    }
    return true;
}

struct LayoutEntry {
    int64_t index;
    std::string name;
    std::string_view unit;
};

// Every entry of a coefficient wave with `layers` ordinary layers and `blockLayers`
// block layers, in wave order.
inline std::vector<LayoutEntry> expandLayout(CoefficientLayout layout, int64_t layers,
                                             int64_t blockLayers) {
    const LayoutDescription& d = layoutDescription(layout);
    std::vector<LayoutEntry> entries;
    entries.reserve(static_cast<size_t>(d.header + 4 * (layers + blockLayers)));
    for (int i = 0; i < d.header; ++i) {
        entries.push_back({i, std::string(d.headerFields[i].name), d.headerFields[i].unit});
    }
    auto addLayer = [&](const char* prefix, int64_t number) {
        for (const LayoutField& field : d.layerFields) {
            std::string name(prefix);
            if (name.empty()) {
                name = field.name;
            } else {
                name += static_cast<char>(field.name[0] - 'a' + 'A');
                name += field.name.substr(1);
            }
            name += std::to_string(number);
            entries.push_back({static_cast<int64_t>(entries.size()), std::move(name), field.unit});
        }
    };
    for (int64_t k = 1; k <= layers; ++k) addLayer("", k);
    for (int64_t j = 1; j <= blockLayers; ++j) addLayer("block", j);
    return entries;
}

// The names above sit where the kernels read.
static_assert(kRealLayout.header == 6 && real_layout::thickness(1) == 6 &&
              real_layout::roughness(1) == 9);
static_assert(kAbsorbingLayout.header == 8 && absorbing_layout::thickness(1) == 8 &&
              absorbing_layout::roughness(1) == 11);
static_assert(kRealLayout.headerFields[real_layout::kBackground].name == "background" &&
              kRealLayout.headerFields[real_layout::kRoughnessBacking].name == "roughnessBacking");
static_assert(kAbsorbingLayout.headerFields[absorbing_layout::kIsldBacking].name == "isldBacking" &&
              kAbsorbingLayout.headerFields[absorbing_layout::kBackground].name == "background");
static_assert(kMagneticLayout.headerFields[magnetic_layout::kMsldBacking].name == "msldBacking" &&
              kMagneticLayout.headerFields[magnetic_layout::kBackground].name == "background");

}  // namespace tessan

#endif
