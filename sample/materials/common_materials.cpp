#include "sample/materials/common_materials.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tessan::sample {

namespace {

// Bulk densities at 20-25 °C. Inorganic compounds and solvents: CRC Handbook of Chemistry
// and Physics, 97th ed. (2016), "Physical Constants of Inorganic Compounds" and "of Organic
// Compounds"; water and heavy water at 25 °C from its "Properties of Water" tables.
// Polymers: J. E. Mark (ed.), Physical Properties of Polymers Handbook, 2nd ed. (2007).
// A thin film's density may differ from the bulk by several per cent; fit it where it matters.
const CommonMaterial kCommonMaterials[] = {
    // oxides
    {"SiO2", "amorphous silica (fused quartz, thermal oxide)", 2.20},
    {"Al2O3", "sapphire (corundum)", 3.99},
    {"TiO2", "rutile", 4.23},
    {"MgO", "magnesium oxide (periclase)", 3.58},
    {"ZnO", "zinc oxide", 5.61},
    {"Fe2O3", "hematite", 5.25},
    {"Fe3O4", "magnetite", 5.17},
    {"NiO", "nickel oxide", 6.67},
    {"CoO", "cobalt oxide", 6.44},
    {"Cr2O3", "chromium oxide", 5.22},
    {"CuO", "copper(II) oxide", 6.31},
    {"Cu2O", "copper(I) oxide", 6.0},
    {"ZrO2", "zirconia (monoclinic)", 5.68},
    {"HfO2", "hafnia", 9.68},
    {"Ta2O5", "tantalum pentoxide", 8.2},
    {"Y2O3", "yttria", 5.01},
    {"In2O3", "indium oxide", 7.18},
    {"SnO2", "tin oxide (cassiterite)", 6.95},
    {"SrTiO3", "strontium titanate", 5.12},
    {"LaAlO3", "lanthanum aluminate", 6.52},
    {"MgAl2O4", "spinel", 3.58},
    // nitrides, carbides, semiconductors, fluorides
    {"Si3N4", "silicon nitride", 3.17},
    {"AlN", "aluminium nitride", 3.26},
    {"TiN", "titanium nitride", 5.22},
    {"GaN", "gallium nitride", 6.15},
    {"SiC", "silicon carbide", 3.21},
    {"GaAs", "gallium arsenide", 5.32},
    {"InP", "indium phosphide", 4.81},
    {"LiF", "lithium fluoride", 2.64},
    {"MgF2", "magnesium fluoride", 3.15},
    {"CaF2", "calcium fluoride (fluorite)", 3.18},
    // water
    {"H2O", "water at 25 °C", 0.99705},
    {"D2O", "heavy water at 25 °C", 1.1044},
    // polymers
    {"C8H8", "polystyrene", 1.05},
    {"C8D8", "deuterated polystyrene", 1.13},
    {"C5H8O2", "poly(methyl methacrylate)", 1.18},
    {"C2H6OSi", "poly(dimethylsiloxane)", 0.965},
    // solvents at 20 to 25 °C
    {"C7H8", "toluene", 0.8668},
    {"C7D8", "deuterated toluene", 0.943},
    {"C6H6", "benzene", 0.8765},
    {"C6H12", "cyclohexane", 0.7739},
    {"CH4O", "methanol", 0.7914},
    {"C2H6O", "ethanol", 0.7893},
    {"C3H6O", "acetone", 0.7845},
    {"C4H8O", "tetrahydrofuran", 0.8833},
    {"CHCl3", "chloroform", 1.4788},
};

std::vector<FormulaPart> sortedParts(const Formula& formula) {
    std::vector<FormulaPart> parts = formula.parts;
    std::sort(parts.begin(), parts.end(), [](const FormulaPart& a, const FormulaPart& b) {
        return a.atomicNumber != b.atomicNumber ? a.atomicNumber < b.atomicNumber
                                                : a.massNumber < b.massNumber;
    });
    return parts;
}

bool sameComposition(const std::vector<FormulaPart>& a, const std::vector<FormulaPart>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].atomicNumber != b[i].atomicNumber || a[i].massNumber != b[i].massNumber ||
            std::fabs(a[i].count - b[i].count) > 1e-9 * b[i].count) {
            return false;
        }
    }
    return true;
}

}  // namespace

const CommonMaterial* findCommonMaterial(const Formula& formula) {
    const std::vector<FormulaPart> wanted = sortedParts(formula);
    for (const CommonMaterial& material : kCommonMaterials) {
        Formula entry;
        if (parseFormula(material.formula, &entry, nullptr) &&
            sameComposition(wanted, sortedParts(entry))) {
            return &material;
        }
    }
    return nullptr;
}

}  // namespace tessan::sample
