// The physical constants of the SLD formulas: CODATA 2018 recommended values
// (E. Tiesinga et al., Rev. Mod. Phys. 93, 025010 (2021)); since the 2019 SI the
// Avogadro and Planck constants, c and e are exact.
#ifndef TESSAN_SAMPLE_MATERIALS_PHYSICAL_CONSTANTS_H
#define TESSAN_SAMPLE_MATERIALS_PHYSICAL_CONSTANTS_H

namespace tessan::sample {

constexpr double kAvogadroPerMol = 6.02214076e23;
constexpr double kClassicalElectronRadiusAngstrom = 2.8179403262e-5;
// h c / e in keV Å: E [keV] = kPhotonKeVAngstrom / λ [Å].
constexpr double kPhotonKeVAngstrom = 6.62607015e-34 * 299792458.0 / 1.602176634e-19 * 1e7;

// SI values for the neutron's magnetic scattering length.
constexpr double kNeutronMassKg = 1.67492749804e-27;
constexpr double kReducedPlanckJs = 1.054571817e-34;
constexpr double kNeutronMagneticMomentJPerT = 9.6623651e-27;  // magnitude of μ_n
constexpr double kVacuumPermeabilityNPerA2 = 1.25663706212e-6;
constexpr double kBohrMagnetonJPerT = 9.2740100783e-24;
constexpr double kPi = 3.14159265358979323846;

// The neutron's magnetic scattering length per Bohr magneton of the sample,
// p = m_n μ_n μ_0 μ_B / (2π ħ²), in fm (≈ 2.699 fm).
constexpr double kMagneticLengthFmPerBohrMagneton =
    kNeutronMassKg * kNeutronMagneticMomentJPerT * kVacuumPermeabilityNPerA2 *
    kBohrMagnetonJPerT / (2 * kPi * kReducedPlanckJs * kReducedPlanckJs) * 1e15;

// The wavelength at which thermal absorption cross-sections are tabulated (2200 m/s).
constexpr double kThermalWavelengthAngstrom = 1.798;

}  // namespace tessan::sample

#endif
