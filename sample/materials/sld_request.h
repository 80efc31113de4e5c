// One SLD as a user asks for it: a formula, a density or none, a probe and its energy or
// wavelength. Every front end (tessan-host sld, tessan.sld) calls calculateSld, so bad
// input is refused everywhere in the same words.
#ifndef TESSAN_SAMPLE_MATERIALS_SLD_REQUEST_H
#define TESSAN_SAMPLE_MATERIALS_SLD_REQUEST_H

#include <optional>
#include <string>
#include <vector>

#include "sample/materials/material_sld.h"

namespace tessan::sample {

enum class Probe { neutron, xray };

struct SldRequest {
    std::string formula;
    std::optional<double> massDensity;          // g/cm^3
    std::optional<double> numberDensityPerNm3;  // formula units per nm^3
    Probe probe = Probe::neutron;
    std::optional<double> energyKeV;            // X-rays only
    std::optional<double> wavelengthAngstrom;   // X-rays: instead of the energy
    std::optional<double> magneticMoment;       // neutrons: μB per formula unit
};

struct SldResult {
    Formula formula;
    Probe probe = Probe::neutron;
    double massDensity = 0;         // g/cm^3
    double formulaUnitsPerA3 = 0;
    std::string densitySource;      // "given", "from the number density given", or the default's source
    Sld sld{0, 0};                  // 1e-6 Å^-2, imag >= 0 is absorption
    double wavelengthAngstrom = 0;  // of the probe (neutrons: 1.798 Å unless given)
    double energyKeV = 0;           // X-rays; 0 for neutrons
    double magneticSld = 0;         // neutrons, 1e-6 Å^-2: from the magnetic moment, if given
    // 1/e length of the beam's intensity through absorption alone, 1 / (2 λ ρ″), in Å;
    // infinite when nothing absorbs.
    double absorptionLengthAngstrom = 0;
    std::vector<std::string> warnings;  // an estimated density, resonance absorbers
};

bool calculateSld(const SldRequest& request, SldResult* result, std::string* error);

}  // namespace tessan::sample

#endif
