/*
 * Pins the order, names, units and function lookup of the coefficient vector's layouts. The tests
 * expand a layout for given layer and block counts, then compare the entries with written-out
 * lists or look them up through each layout's index helpers. Agreement between the two matters
 * because code that indexes by helper and code that walks the expanded entries must land on the
 * same coefficient.
 */
#include "kernels/model/coefficient_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tessan::CoefficientLayout;

// Checks each entry's stored index against its position before adding the name, so a gap or swap
// in the indices is reported even when the names come out in order.
std::vector<std::string> namesOf(CoefficientLayout layout, int64_t layers, int64_t block) {
    std::vector<std::string> names;
    for (const auto& entry : tessan::expandLayout(layout, layers, block)) {
        EXPECT_EQ(static_cast<int64_t>(names.size()), entry.index);
        names.push_back(entry.name);
    }
    return names;
}

TEST(CoefficientLayouts, NamesFollowWaveOrderWithLayerAndBlockNumbers) {
    // Six fixed entries, then four per layer and four per block layer: 6 + 2*4 + 1*4 = 18 names.
    // Numbering restarts at 1 for the block.
    EXPECT_EQ(namesOf(CoefficientLayout::Real, 2, 1),
              (std::vector<std::string>{"layerCount", "scale", "sldFronting", "sldBacking",
                                        "background", "roughnessBacking", "thickness1", "sld1",
                                        "solvent1", "roughness1", "thickness2", "sld2", "solvent2",
                                        "roughness2", "blockThickness1", "blockSld1",
                                        "blockSolvent1", "blockRoughness1"}));
    EXPECT_EQ(namesOf(CoefficientLayout::Absorbing, 1, 0),
              (std::vector<std::string>{"layerCount", "scale", "sldFronting", "isldFronting",
                                        "sldBacking", "isldBacking", "background",
                                        "roughnessBacking", "thickness1", "sld1", "isld1",
                                        "roughness1"}));
    // With zero layers the block entries directly follow the fixed ones, so msld(2), which takes
    // no layer count, lands on the second block layer.
    const auto magnetic = namesOf(CoefficientLayout::Magnetic, 0, 2);
    // Stops here on a wrong size, since the lookups below index without a bounds check.
    ASSERT_EQ(16u, magnetic.size());
    EXPECT_EQ("msldFronting", magnetic[tessan::magnetic_layout::kMsldFronting]);
    EXPECT_EQ("blockMsld2", magnetic[tessan::magnetic_layout::msld(2)]);
}

TEST(CoefficientLayouts, UnitsAndFunctions) {
    const auto absorbing = tessan::expandLayout(CoefficientLayout::Absorbing, 1, 0);
    EXPECT_EQ(tessan::kIsldUnit, absorbing[tessan::absorbing_layout::isld(1)].unit);
    EXPECT_EQ(tessan::kSldUnit, absorbing[tessan::absorbing_layout::sld(1)].unit);
    EXPECT_EQ(tessan::kLengthUnit, absorbing[tessan::absorbing_layout::thickness(1)].unit);

    // The last row differs from "TessanAll" only in case, so the lookup must be case-sensitive.
    // Its layout is a filler that is not compared.
    const struct {
        const char* function;
        bool known;
        CoefficientLayout layout;
    } cases[] = {
        {"Tessan", true, CoefficientLayout::Real},
        {"TessanAll", true, CoefficientLayout::Real},
        {"parrattReflectance", true, CoefficientLayout::Real},
        {"Tessan_imag", true, CoefficientLayout::Absorbing},
        {"Tessan_imagAll", true, CoefficientLayout::Absorbing},
        {"Tessan_bmagAll", true, CoefficientLayout::Magnetic},
        {"tessanall", false, CoefficientLayout::Real},
    };
    for (const auto& c : cases) {
        CoefficientLayout layout = CoefficientLayout::Real;
        EXPECT_EQ(c.known, tessan::layoutOfFunction(c.function, &layout)) << c.function;
        if (c.known) {
            EXPECT_EQ(c.layout, layout) << c.function;
        }
    }
}

}  // namespace
