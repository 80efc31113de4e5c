// Bulk densities of materials common in reflectometry, for a formula given without one.
#ifndef TESSAN_SAMPLE_MATERIALS_COMMON_MATERIALS_H
#define TESSAN_SAMPLE_MATERIALS_COMMON_MATERIALS_H

#include "sample/materials/material_sld.h"

namespace tessan::sample {

struct CommonMaterial {
    const char* formula;
    const char* name;
    double gramsPerCm3;
};

// The entry of the same composition (the same nuclides in the same counts, in any order:
// CH3OH is CH4O), or nullptr.
const CommonMaterial* findCommonMaterial(const Formula& formula);

}  // namespace tessan::sample

#endif
