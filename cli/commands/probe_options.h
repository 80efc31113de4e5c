// The options that say how a sample is seen, shared by `sample`, `reflect` and `fit`:
// --probe neutron|xray, the photon energy (--energy KEV or --wavelength Å) and
// --no-absorption. Turning them into the sample library's settings is the sample
// side's (cli/commands/sample_input.h).
#ifndef TESSAN_CLI_COMMANDS_PROBE_OPTIONS_H
#define TESSAN_CLI_COMMANDS_PROBE_OPTIONS_H

#include <optional>
#include <string>

#include "cli/commands/command_line.h"

namespace tessan::cli {

struct ProbeOptions {
    std::string probe;  // empty: neutron, or what an ORSO header says
    std::optional<double> energy, wavelength;
    bool noAbsorption = false;
};

void declareProbeOptions(CommandLine* line, ProbeOptions* options);

}  // namespace tessan::cli

#endif
