// Finding elements and nuclides in the generated table (element_table.h).
#ifndef TESSAN_SAMPLE_MATERIALS_ELEMENT_LOOKUP_H
#define TESSAN_SAMPLE_MATERIALS_ELEMENT_LOOKUP_H

#include <string>
#include <string_view>

#include "sample/materials/element_table.h"

namespace tessan::sample {

// nullptr for a symbol that names no element (case-sensitive: "Co" is cobalt).
const ElementRecord* findElement(std::string_view symbol);
// Z from 1 to kElementCount.
const ElementRecord& elementOf(int atomicNumber);
// nullptr for a nuclide the table does not list.
const IsotopeRecord* findIsotope(int atomicNumber, int massNumber);
// The nuclide's mass in u; massNumber 0 is the natural mixture.
double nuclideMass(int atomicNumber, int massNumber);
// "Fe", "Fe[57]", "D" for H[2] and "T" for H[3].
std::string_view symbolOf(int atomicNumber);
std::string nuclideName(int atomicNumber, int massNumber);

}  // namespace tessan::sample

#endif
