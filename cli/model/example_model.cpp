#include "cli/model/example_model.h"

namespace tessan::cli {

// SLDs in 1e-6/A^2, thicknesses and roughnesses in A. The neutron films are measured
// through the silicon block, so silicon is the fronting medium and D2O the backing.
ExampleModel exampleModel(CoefficientLayout layout) {
    switch (layout) {
        case CoefficientLayout::Real:
            return {"built-in example: Si | 15 Å SiO2 | 120 Å polymer, 10 % D2O | D2O",
                    {2, 1, 2.07, 6.36, 2e-7, 5,  // layers, scale, Si, D2O, background, roughness
                     15, 3.47, 0, 3,             // native oxide
                     120, 1.41, 10, 4}};         // hydrogenous polymer, partly swollen
        case CoefficientLayout::Absorbing:
            // The same film with a weak absorption (imaginary SLDs in 1/A^2).
            return {"built-in example: Si | 15 Å SiO2 | 120 Å absorbing polymer | D2O",
                    {2, 1, 2.07, 0, 6.36, 0, 2e-7, 5,  //
                     15, 3.47, 0, 3,                   //
                     120, 1.41, 2e-9, 4}};
        case CoefficientLayout::Magnetic:
            // Polarised neutrons through air onto an oxidised iron film on silicon.
            return {"built-in example: air | 20 Å iron oxide | 200 Å Fe | Si",
                    {2, 1, 0, 0, 2.07, 0, 1e-7, 3,  // layers, scale, air, Si, background, roughness
                     20, 7.2, 0, 5,                 // oxide cap, not magnetic
                     200, 8.02, 5.12, 4}};          // iron: nuclear and magnetic SLD
    }
    return {};
}

}  // namespace tessan::cli
