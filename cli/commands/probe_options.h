// The options that say how a sample is seen, shared by `sample`, `reflect` and `fit`:
// --probe neutron|xray, the photon energy (--energy KEV or --wavelength Å) and
// --no-absorption.
#ifndef TESSAN_CLI_COMMANDS_PROBE_OPTIONS_H
#define TESSAN_CLI_COMMANDS_PROBE_OPTIONS_H

#include <optional>
#include <string>

#include "cli/commands/command_line.h"
#include "sample/compile/resolved_stack.h"

namespace tessan::cli {

struct ProbeOptions {
    std::string probe;  // empty: neutron, or what an ORSO header says
    std::optional<double> energy, wavelength;
    bool noAbsorption = false;
};

void declareProbeOptions(CommandLine* line, ProbeOptions* options);

// The settings the options give; false with the message (an unknown probe, an energy
// outside the tables, an X-ray sample without an energy).
bool probeSettings(const ProbeOptions& options, sample::ProbeSettings* settings, std::string* error);

}  // namespace tessan::cli

#endif
