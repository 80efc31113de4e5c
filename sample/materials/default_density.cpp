// Densities for formulas given without one: the element's own, a common material's, or
// an estimate from the elements' atomic volumes.
#include <cmath>
#include <cstdio>
#include <string>

#include "sample/materials/common_materials.h"
#include "sample/materials/element_lookup.h"
#include "sample/materials/material_sld.h"

namespace tessan::sample {

namespace {

const char kHowToGive[] = "give its mass density (g/cm^3) or number density (per nm^3)";

// Four significant digits, so 1.4788 is shown as "1.479 g/cm^3".
std::string grams(double gramsPerCm3) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g g/cm^3", gramsPerCm3);
    return text;
}

}  // namespace

// The order of the cases decides the answer: a pure gas is refused, a pure element gets its own
// density, then the table of common materials is tried, and only what remains is estimated.
// *density is written only on success, and `error` may be null.
bool lookupDefaultDensity(const Formula& formula, DefaultDensity* density, std::string* error) {
    const std::string quoted = "\"" + formula.text + "\"";
    if (formula.parts.empty()) {
        if (error) *error = "formula " + quoted + " has no elements";
        return false;
    }
    bool oneElement = true;
    bool onlyGases = true;
    // Cubic centimetres per mole of formula units, each atom taking the volume it has in
    // its element; an isotope has the spacing of the natural element.
    double volume = 0;
    for (const FormulaPart& part : formula.parts) {
        const ElementRecord& element = elementOf(part.atomicNumber);
        // Compares atomic numbers only, so a mixture of isotopes such as Fe[57]Fe still counts as
        // one element.
        oneElement = oneElement && part.atomicNumber == formula.parts[0].atomicNumber;
        onlyGases = onlyGases && element.gas;
        // A single NaN would carry through the sum and make the whole density NaN.
        if (std::isnan(element.density)) {
            if (error) {
                *error = "formula " + quoted + ": no density is tabulated for " +
                         element.symbol + ", so none can be estimated; " + kHowToGive;
            }
            return false;
        }
        volume += part.count * element.mass / element.density;
    }
    // The mass uses the isotopes' own masses while the volume uses natural ones. Natural iron thus
    // gets back its tabulated density, and pure Fe[57] gets that density times the ratio of the
    // two masses.
    const double gramsPerCm3 = formulaMass(formula) / volume;
    const ElementRecord& first = elementOf(formula.parts[0].atomicNumber);
    if (oneElement && first.gas) {
        if (error) {
            *error = "formula " + quoted + ": " + first.symbol +
                     " is a gas at room temperature (its tabulated " + grams(first.density) +
                     " is the liquid's); " + kHowToGive;
        }
        return false;
    }
    if (oneElement) {
        *density = {gramsPerCm3, DefaultDensity::Source::naturalElement,
                    std::string("natural density of ") + first.symbol};
        return true;
    }
    // Comes before the test for gases, because H2O and D2O consist only of gaseous elements yet
    // have a density in the table.
    if (const CommonMaterial* material = findCommonMaterial(formula)) {
        *density = {material->gramsPerCm3, DefaultDensity::Source::commonMaterial, material->name};
        return true;
    }
    // Reached by NH3, for example; one element that is not a gas is enough to allow an estimate.
    if (onlyGases) {
        if (error) {
            *error = "formula " + quoted +
                     " is made of elements that are gases at room temperature, whose volumes "
                     "give no estimate of a density; " + kHowToGive;
        }
        return false;
    }
    *density = {gramsPerCm3, DefaultDensity::Source::estimate,
                "estimate from the atomic volumes of the elements"};
    return true;
}

// Leaves both results untouched on failure; *estimated is false for an element's own density and
// for a table entry.
bool defaultMassDensity(const Formula& formula, double* gramsPerCm3, bool* estimated,
                        std::string* error) {
    DefaultDensity density;
    if (!lookupDefaultDensity(formula, &density, error)) return false;
    *gramsPerCm3 = density.gramsPerCm3;
    *estimated = density.source == DefaultDensity::Source::estimate;
    return true;
}

// Does not check density.source: call it only for an estimate, since the text says that the
// formula is not in the table.
std::string estimatedDensityWarning(const Formula& formula, const DefaultDensity& density) {
    return "formula \"" + formula.text + "\" has no density given and is not in the table of " +
           "common materials: " + grams(density.gramsPerCm3) +
           " is an estimate from the atomic volumes its elements have in their pure form; " +
           kHowToGive + " if it is known";
}

}  // namespace tessan::sample
