/*
 * Looks up elements by symbol or atomic number, and isotopes within their element's own run of the
 * isotope table. The other helpers build masses and printable names on these lookups, which return
 * references or pointers into the constant arrays.
 */
#include "sample/materials/element_lookup.h"

#include <string>

namespace tessan::sample {

const ElementRecord* findElement(std::string_view symbol) {
    for (int i = 0; i < kElementCount; ++i) {
        if (symbol == kElements[i].symbol) return &kElements[i];
    }
    return nullptr;
}

const ElementRecord& elementOf(int atomicNumber) { return kElements[atomicNumber - 1]; }

const IsotopeRecord* findIsotope(int atomicNumber, int massNumber) {
    const ElementRecord& element = elementOf(atomicNumber);
    for (int i = element.firstIsotope; i < element.firstIsotope + element.isotopeCount; ++i) {
        if (kIsotopes[i].massNumber == massNumber) return &kIsotopes[i];
    }
    return nullptr;
}

// The nuclide must be listed: findIsotope's result is dereferenced without a null check.
double nuclideMass(int atomicNumber, int massNumber) {
    if (massNumber == 0) return elementOf(atomicNumber).mass;
    return findIsotope(atomicNumber, massNumber)->mass;
}

std::string_view symbolOf(int atomicNumber) { return elementOf(atomicNumber).symbol; }

// Gives the spelling readNuclide accepts, so a name parses back to the same nuclide.
std::string nuclideName(int atomicNumber, int massNumber) {
    if (atomicNumber == 1 && massNumber == 2) return "D";
    if (atomicNumber == 1 && massNumber == 3) return "T";
    std::string name(symbolOf(atomicNumber));
    if (massNumber != 0) name += "[" + std::to_string(massNumber) + "]";
    return name;
}

}  // namespace tessan::sample
