// A sample file read and compiled for the command line's probe options, as `reflect`,
// `fit`, `sample` and the workbench take it. These need the sample library (yaml-cpp and
// muparser), so they live in the modules that read samples, never in the program itself
// (cli/modules/sample_module.h).
#ifndef TESSAN_CLI_COMMANDS_SAMPLE_INPUT_H
#define TESSAN_CLI_COMMANDS_SAMPLE_INPUT_H

#include <ostream>
#include <string>

#include "cli/commands/probe_options.h"
#include "cli/commands/sample_call.h"
#include "cli/commands/sample_options.h"
#include "formats/model_file.h"
#include "sample/compile/compiled_sample.h"
#include "sample/compile/resolved_stack.h"

namespace tessan::cli {

// The settings the options give; false with the message (an unknown probe, an energy
// outside the tables, an X-ray sample without an energy).
bool probeSettings(const ProbeOptions& options, sample::ProbeSettings* settings, std::string* error);

// Reads and compiles `path`; its warnings go to `err`. False with the message.
bool loadSample(const std::string& path, const ProbeOptions& probe, sample::CompiledSample* compiled,
                std::ostream& err, std::string* error);

// The sample module's work for the program (cli/modules/sample_module.h): reads and
// compiles request.path into *call. False with the message.
bool readSampleCall(const SampleRequest& request, SampleCall* call, std::string* error);

// The host's values a saved sample keeps (qOffset, dQ and dQPercent as FWHM).
ModelHostSide sampleHostSide(const sample::CompiledSample& compiled);

}  // namespace tessan::cli

#endif
