// X-ray SLDs from the Henke atomic scattering factors.
//
// f1 and f2 are interpolated linearly in energy between neighbouring tabulated points.
// The tables sit on a logarithmic mesh of steps of about 1.6 % with extra points 0.1 eV
// either side of each absorption edge, so both factors are smooth between points. A
// log-log line would follow f2's power-law fall a little better, but cannot take f1,
// which is zero or negative near edges for 81 of the 92 elements; between mesh points
// the two choices differ by about 1e-4 relative (median; 2.5e-4 for nine steps in ten),
// far below the tables' own uncertainty. A line in energy is also what the public SLD
// calculators built on these tables use, so results can be compared with theirs to
// rounding.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "sample/materials/element_lookup.h"
#include "sample/materials/material_sld.h"
#include "sample/materials/physical_constants.h"

namespace tessan::sample {

namespace {

constexpr int kHighestXrayZ = 92;

// f1 + i f2 of one element at an energy inside its table.
XrayPoint scatteringFactors(const ElementRecord& element, double energyEv) {
    const XrayPoint* first = kXrayPoints + element.firstXrayPoint;
    const XrayPoint* last = first + element.xrayPointCount;
    const XrayPoint* above = std::lower_bound(
        first, last, energyEv, [](const XrayPoint& p, double e) { return p.energyEv < e; });
    if (above == first) return *first;
    if (above == last) return *(last - 1);
    const XrayPoint& below = *(above - 1);
    const double t = (energyEv - below.energyEv) / (above->energyEv - below.energyEv);
    return {energyEv, below.f1 + t * (above->f1 - below.f1), below.f2 + t * (above->f2 - below.f2)};
}

}  // namespace

bool checkPhotonEnergy(double energyKeV, std::string* error) {
    if (energyKeV >= kLowestPhotonKeV && energyKeV <= kHighestPhotonKeV) return true;
    if (error) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "photon energy %g keV is outside the X-ray tables' 0.03 to 30 keV "
                      "(wavelengths 0.4133 to 413.3 Å)", energyKeV);
        *error = text;
    }
    return false;
}

bool xraySld(const Formula& formula, double formulaUnitsPerA3, double energyKeV, Sld* sld,
             std::string* error) {
    if (!checkPhotonEnergy(energyKeV, error)) return false;
    double f1 = 0, f2 = 0;  // electrons per formula unit
    for (const FormulaPart& part : formula.parts) {
        const ElementRecord& element = elementOf(part.atomicNumber);
        if (part.atomicNumber > kHighestXrayZ) {
            if (error) {
                *error = "formula \"" + formula.text + "\": no X-ray scattering factors for " +
                         element.symbol + " (Z = " + std::to_string(part.atomicNumber) +
                         "); the tables end at U (Z = 92)";
            }
            return false;
        }
        const XrayPoint factors = scatteringFactors(element, energyKeV * 1000);
        f1 += part.count * factors.f1;
        f2 += part.count * factors.f2;
    }
    // N r_e f in Å^-2, reported in 1e-6 Å^-2.
    const double scale = formulaUnitsPerA3 * kClassicalElectronRadiusAngstrom * 1e6;
    *sld = {scale * f1, scale * f2};
    return true;
}

double photonEnergyKeV(double wavelengthAngstrom) {
    return kPhotonKeVAngstrom / wavelengthAngstrom;
}

}  // namespace tessan::sample
