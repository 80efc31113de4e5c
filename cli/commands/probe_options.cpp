#include "cli/commands/probe_options.h"

#include "sample/materials/material_sld.h"

namespace tessan::cli {

void declareProbeOptions(CommandLine* line, ProbeOptions* options) {
    line->choice("--probe", &options->probe, {"neutron", "xray"},
                 "what the sample is seen with (default: neutron, or the probe an\n"
                 "ORSO file's header names)");
    CLI::Option* energy = line->number("--energy", &options->energy,
                                       "X-rays: the photon energy in keV (0.03 to 30)");
    CLI::Option* wavelength = line->number("--wavelength", &options->wavelength,
                                           "X-rays: the wavelength in angstrom, E = 12.39842 / lambda");
    energy->excludes(wavelength);
    line->flag("--no-absorption", &options->noAbsorption,
               "neutrons: leave out the materials' absorption, so that a sample of\n"
               "real SLDs is computed with TessanAll (about twice as fast)");
}

bool probeSettings(const ProbeOptions& options, sample::ProbeSettings* settings, std::string* error) {
    sample::ProbeSettings s;
    if (!options.probe.empty()) {
        if (!sample::parseProbe(options.probe, &s.probe, error)) return false;
        s.probeChosen = true;
    }
    if (options.energy) s.energyKeV = *options.energy;
    if (options.wavelength) {
        if (!(*options.wavelength > 0)) {
            *error = "--wavelength must be a positive number of angstrom";
            return false;
        }
        s.energyKeV = sample::photonEnergyKeV(*options.wavelength);
    }
    if ((options.energy || options.wavelength) && !options.probe.empty() &&
        s.probe == sample::Probe::Neutron) {
        *error = "--energy and --wavelength set the photon energy of --probe xray";
        return false;
    }
    if (options.energy || options.wavelength) {
        if (options.probe.empty()) {
            s.probe = sample::Probe::Xray;
            s.probeChosen = true;
        }
        sample::ProbeSettings check = s;
        std::string problem = sample::probeProblem(check);
        if (!problem.empty()) {
            *error = problem;
            return false;
        }
    }
    s.absorption = !options.noAbsorption;
    *settings = s;
    return true;
}

}  // namespace tessan::cli
