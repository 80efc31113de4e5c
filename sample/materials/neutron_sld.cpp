// Nuclear and magnetic SLDs for neutrons.
#include <cmath>
#include <string>
#include <vector>

#include "sample/materials/element_lookup.h"
#include "sample/materials/material_sld.h"
#include "sample/materials/physical_constants.h"

namespace tessan::sample {

namespace {

// Mass number 0 stands for the element in its natural composition. For any other, the part must
// name an isotope that findIsotope can find, since its result is dereferenced at once.
const NeutronData& neutronDataOf(const FormulaPart& part) {
    if (part.massNumber == 0) return elementOf(part.atomicNumber).neutron;
    return findIsotope(part.atomicNumber, part.massNumber)->neutron;
}

// Natural elements whose absorption has resonances near thermal energies, so that σ_a
// does not follow 1/v: 113Cd, 149Sm, 151Eu and 155,157Gd.
bool isResonanceAbsorber(int atomicNumber) {
    // The test is by element, so a part written as a single isotope counts as its natural element
    // does.
    return atomicNumber == 48 || atomicNumber == 62 || atomicNumber == 63 || atomicNumber == 64;
}

}  // namespace

// Expects tabulated data for every part: one NaN would spread through the sums into the result,
// which is why checkedNeutronSld screens the parts first.
Sld neutronSld(const Formula& formula, double formulaUnitsPerA3) {
    double lengthFm = 0;    // Σ n b_c
    double barns = 0;       // Σ n σ_a at 1.798 Å
    for (const FormulaPart& part : formula.parts) {
        const NeutronData& data = neutronDataOf(part);
        lengthFm += part.count * data.coherentLengthFm;
        barns += part.count * data.absorptionBarn;
    }
    // 1 fm/Å^3 = 1e-5 Å^-2 = 10 × 1e-6 Å^-2; 1 barn = 1e-8 Å^2.
    constexpr double kFmToSldUnits = 10.0;
    constexpr double kBarnPerAngstromToSldUnits = 1e-8 * 1e6;
    // With absorption following 1/v, σ_a / λ is constant, so dividing by the tabulated wavelength
    // gives an imaginary part that holds at any wavelength. For 0.05 formula units per Å^3 and Σ n
    // b_c = 10 fm, the real part is 10 × 0.05 × 10 = 5, that is 5e-6 Å^-2.
    return {kFmToSldUnits * formulaUnitsPerA3 * lengthFm,
            kBarnPerAngstromToSldUnits * formulaUnitsPerA3 * barns /
                (2 * kThermalWavelengthAngstrom)};
}

// Stops at the first part that lacks data and leaves *sld untouched; the sum runs only once every
// part has passed.
bool checkedNeutronSld(const Formula& formula, double formulaUnitsPerA3, Sld* sld,
                       std::string* error) {
    for (const FormulaPart& part : formula.parts) {
        const NeutronData& data = neutronDataOf(part);
        // NaN marks a value that is not tabulated, and either one missing refuses the formula.
        if (!std::isnan(data.coherentLengthFm) && !std::isnan(data.absorptionBarn)) continue;
        const std::string name = nuclideName(part.atomicNumber, part.massNumber);
        std::string why;
        const ElementRecord& element = elementOf(part.atomicNumber);
        if (part.massNumber == 0 && element.isotopeCount > 0) {
            why = name + " has no natural isotopic composition in the neutron table; write one "
                         "of its isotopes, such as " +
                  nuclideName(part.atomicNumber, kIsotopes[element.firstIsotope].massNumber);
        } else if (part.massNumber == 0) {
            why = "no neutron data are tabulated for " + name;
        } else {
            // When both values are missing, the message names the scattering length.
            why = std::string("no neutron ") +
                  (std::isnan(data.coherentLengthFm) ? "scattering length" : "absorption") +
                  " is tabulated for " + name;
        }
        if (error) *error = "formula \"" + formula.text + "\": " + why;
        return false;
    }
    *sld = neutronSld(formula, formulaUnitsPerA3);
    return true;
}

std::vector<std::string> neutronAbsorptionNotes(const Formula& formula) {
    std::vector<std::string> notes;
    for (const FormulaPart& part : formula.parts) {
        if (!isResonanceAbsorber(part.atomicNumber)) continue;
        notes.push_back(nuclideName(part.atomicNumber, part.massNumber) +
                        " absorbs through resonances: its absorption here is the 1/v estimate "
                        "from the cross-section at 1.798 Å, and the true one depends on the "
                        "wavelength");
    }
    return notes;
}

// For 0.085 formula units per Å^3 with 2.2 μB each, 10 × 0.085 × 2.2 × 2.699 gives about 5.05. A
// negative moment gives a negative SLD.
double magneticSld(double formulaUnitsPerA3, double bohrMagnetonsPerFormulaUnit) {
    constexpr double kFmToSldUnits = 10.0;
    return kFmToSldUnits * formulaUnitsPerA3 * bohrMagnetonsPerFormulaUnit *
           kMagneticLengthFmPerBohrMagneton;
}

}  // namespace tessan::sample
