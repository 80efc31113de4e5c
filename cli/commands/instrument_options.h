// The options of angle scans and their instrument, declared once for reflect and fit:
// --columns, --wavelengths, --footprint, --beam-width, --sample-length, --theta-offset,
// --dtheta, --dlambda-over-lambda; --probe, --energy and --wavelength are the probe
// options a sample is seen with too (cli/commands/probe_options.h).
#ifndef TESSAN_CLI_COMMANDS_INSTRUMENT_OPTIONS_H
#define TESSAN_CLI_COMMANDS_INSTRUMENT_OPTIONS_H

#include "cli/commands/command_line.h"
#include "cli/commands/probe_options.h"
#include "formats/instrument_settings.h"

namespace tessan::cli {

void declareInstrumentOptions(CommandLine* line, InstrumentSettings* settings);

// Whether any of them was given: such a run reads its data as an angle scan.
bool instrumentGiven(const InstrumentSettings& settings);

// One --probe, --energy and --wavelength serve both the sample's SLDs and an angle
// scan's conversion to Q: the instrument takes them as given, unless a `sample` is seen
// through --wavelengths, lines of the instrument's own. For neutrons the wavelength is
// the instrument's alone, since neutron SLDs do not depend on it.
void shareProbeOptions(ProbeOptions* probe, InstrumentSettings* instrument, bool sample);

}  // namespace tessan::cli

#endif
