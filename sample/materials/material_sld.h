// Materials: chemical formulas, their masses and densities, and the scattering length
// densities (SLDs) that follow from them for neutrons and X-rays.
//
// Units: SLDs in 1e-6 Å^-2, number densities in formula units per Å^3, mass densities in
// g/cm^3, photon energies in keV, wavelengths in Å. Nuclear and atomic data come from the
// generated table `element_table.h` (its opening comment names the sources).
#ifndef TESSAN_SAMPLE_MATERIALS_MATERIAL_SLD_H
#define TESSAN_SAMPLE_MATERIALS_MATERIAL_SLD_H

#include <string>
#include <string_view>
#include <vector>

namespace tessan::sample {

// One element or isotope of a formula with its count: `Fe[57]2O3` -> {26, 57, 2}, {8, 0, 3};
// D is {1, 2, n}.
struct FormulaPart {
    int atomicNumber;
    int massNumber;  // 0: natural abundance
    double count;
};
struct Formula {
    std::string text;
    std::vector<FormulaPart> parts;
};

// Si, SiO2, Si0.9Ge0.1, Ca(OH)2, C8H8, Fe[57]2O3, D2O. The error names the position (column,
// from 1).
bool parseFormula(std::string_view text, Formula* formula, std::string* error);

// Grams per mole of formula units.
double formulaMass(const Formula& formula);

// Formula units per Å^3 from a mass density in g/cm^3.
double numberDensityFromMass(const Formula& formula, double gramsPerCm3);

// A density when none is given: a pure solid element's natural density, a compound of the
// table of common materials, else an estimate (mean elemental atomic volume) with *estimated
// set; false with a message saying how to give one for gases (H, N, O, F, Cl, noble gases)
// and anything not estimable.
bool defaultMassDensity(const Formula& formula, double* gramsPerCm3, bool* estimated,
                        std::string* error);

// The same with where the density came from, for messages and warnings.
struct DefaultDensity {
    enum class Source { naturalElement, commonMaterial, estimate };
    double gramsPerCm3;
    Source source;
    std::string description;  // "natural density of Fe", "polystyrene", "estimate from ..."
};
bool lookupDefaultDensity(const Formula& formula, DefaultDensity* density, std::string* error);
// The warning for an estimated density: what was assumed and how to give one instead.
std::string estimatedDensityWarning(const Formula& formula, const DefaultDensity& density);

// SLDs in 1e-6 Å^-2 for both parts; imag >= 0 is absorption (ρ = real − i·imag in the
// physics convention).
struct Sld {
    double real;
    double imag;
};
// Neutron SLD at thermal wavelengths. Absorption is the 1/v law: σ_a grows in proportion
// to λ, so ρ″ = N Σ n σ_a(1.798 Å) / (2 · 1.798 Å) at every wavelength. NaN parts for a
// nuclide whose data are not tabulated (checkedNeutronSld says which).
Sld neutronSld(const Formula& formula, double formulaUnitsPerA3);
// False, naming the nuclide, when a scattering length or absorption is not tabulated.
bool checkedNeutronSld(const Formula& formula, double formulaUnitsPerA3, Sld* sld,
                       std::string* error);
// Notes on a formula's neutron absorption: resonance absorbers (Cd, Sm, Eu, Gd), for which
// the 1/v law is only an estimate.
std::vector<std::string> neutronAbsorptionNotes(const Formula& formula);

// The energies of the Henke tables, keV.
constexpr double kLowestPhotonKeV = 0.03;
constexpr double kHighestPhotonKeV = 30.0;
// False, with the message every front end gives, for an energy outside the tables.
bool checkPhotonEnergy(double energyKeV, std::string* error);
// Photon energy in keV; false outside 0.03..30 keV or for Z > 92. f1 and f2 are
// interpolated linearly in energy between the tabulated points (xray_sld.cpp says why).
bool xraySld(const Formula& formula, double formulaUnitsPerA3, double energyKeV, Sld* sld,
             std::string* error);

// Magnetic SLD in 1e-6 Å^-2 from μB per formula unit.
double magneticSld(double formulaUnitsPerA3, double bohrMagnetonsPerFormulaUnit);

// keV <-> Å: E = 12.398 42 / λ.
double photonEnergyKeV(double wavelengthAngstrom);

}  // namespace tessan::sample

#endif
