// The element and nuclide data behind formulas and SLDs: masses, natural densities,
// neutron scattering lengths and absorption, and the X-ray atomic scattering factors.
// The arrays are generated (tools/generate_element_table.py writes element_table.cpp,
// whose opening comment names the sources and their version); element_lookup.h finds
// entries in them.
#ifndef TESSAN_SAMPLE_MATERIALS_ELEMENT_TABLE_H
#define TESSAN_SAMPLE_MATERIALS_ELEMENT_TABLE_H

#include <limits>

namespace tessan::sample {

// An entry the source tables leave empty.
constexpr double kNotTabulated = std::numeric_limits<double>::quiet_NaN();

// Thermal-neutron data of a nuclide or of an element at natural abundance.
struct NeutronData {
    double coherentLengthFm;  // bound coherent scattering length b_c
    double absorptionBarn;    // absorption cross-section σ_a at 1.798 Å (2200 m/s)
};

struct IsotopeRecord {
    int atomicNumber;
    int massNumber;
    double mass;              // u
    double abundancePercent;  // 0 for a nuclide not found in nature
    NeutronData neutron;
};

// One tabulated energy of the Henke atomic scattering factors f1 + i f2 (electrons).
struct XrayPoint {
    double energyEv;
    double f1;
    double f2;
};

struct ElementRecord {
    int atomicNumber;
    const char* symbol;
    double mass;          // u, natural isotopic composition (for an element without one:
                          // the mass number of its longest-lived isotope)
    double density;       // g/cm^3 of the natural form at about 20 °C; for gases, the liquid's
    bool gas;             // a gas at room temperature, whose density above is the liquid's
    NeutronData neutron;  // at natural abundance; kNotTabulated without one
    int firstIsotope;     // index into kIsotopes, in order of mass number
    int isotopeCount;
    int firstXrayPoint;   // index into kXrayPoints, in order of energy; 0 points above Z = 92
    int xrayPointCount;
};

extern const IsotopeRecord kIsotopes[];
extern const int kIsotopeCount;
extern const XrayPoint kXrayPoints[];
extern const ElementRecord kElements[];  // kElements[Z - 1]
extern const int kElementCount;

}  // namespace tessan::sample

#endif
