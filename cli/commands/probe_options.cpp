/*
 * Ties the probe options to the fields of a ProbeOptions, which are filled when the command line
 * is parsed.
 */
#include "cli/commands/probe_options.h"

namespace tessan::cli {

void declareProbeOptions(CommandLine* line, ProbeOptions* options) {
    line->choice("--probe", &options->probe, {"neutron", "xray"},
                 "what the sample is seen with (default: neutron, or the probe an\n"
                 "ORSO file's header names; X-rays for an angle scan)");
    CLI::Option* energy = line->number("--energy", &options->energy,
                                       "X-rays: the photon energy in keV (0.03 to 30); for angle\n"
                                       "data also the wavelength that turns angles into Q");
    CLI::Option* wavelength = line->number("--wavelength", &options->wavelength,
                                           "the wavelength in angstrom: of X-rays, E = 12.39842 / lambda;\n"
                                           "of angle data, Q = 4 pi sin(theta) / lambda (neutrons too)");
    // Both fix the same photon, so the parser refuses them together, in either order: a wavelength
    // of 1.54 angstrom already means 12.39842 / 1.54 = 8.05 keV.
    energy->excludes(wavelength);
    line->flag("--no-absorption", &options->noAbsorption,
               "neutrons: leave out the materials' absorption, so that a sample of\n"
               "real SLDs is computed with TessanAll (about twice as fast)");
}

}  // namespace tessan::cli
