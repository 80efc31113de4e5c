// The options of angle scans and their instrument, declared once for reflect and fit:
// --columns, --wavelength, --energy, --wavelengths, --probe, --footprint, --beam-width,
// --sample-length, --theta-offset, --dtheta, --dlambda-over-lambda.
#ifndef TESSAN_CLI_COMMANDS_INSTRUMENT_OPTIONS_H
#define TESSAN_CLI_COMMANDS_INSTRUMENT_OPTIONS_H

#include "cli/commands/command_line.h"
#include "cli/formats/instrument_settings.h"

namespace tessan::cli {

void declareInstrumentOptions(CommandLine* line, InstrumentSettings* settings);

// Whether any of them was given: such a run reads its data as an angle scan.
bool instrumentGiven(const InstrumentSettings& settings);

}  // namespace tessan::cli

#endif
