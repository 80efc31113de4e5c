// A sample file read and compiled for the command line's probe options, as `reflect` and
// `fit` take it with --sample.
#ifndef TESSAN_CLI_COMMANDS_SAMPLE_INPUT_H
#define TESSAN_CLI_COMMANDS_SAMPLE_INPUT_H

#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/probe_options.h"
#include "formats/model_file.h"
#include "formats/global_setting.h"
#include "sample/compile/compiled_sample.h"

namespace tessan::cli {

// Reads and compiles `path`; its warnings go to `err`. False with the message.
bool loadSample(const std::string& path, const ProbeOptions& probe, sample::CompiledSample* compiled,
                std::ostream& err, std::string* error);

// "--probe, --energy, --wavelength and --no-absorption apply to --sample" when any is
// given without a sample (an angle scan takes the first three itself); empty otherwise.
std::string probeWithoutSample(const ProbeOptions& probe, const std::string& sampleFile,
                               bool angleScan);

// Adds the sample's block globals to `globals`; refuses a --set of the same names.
bool addSampleGlobals(const sample::CompiledSample& compiled, std::vector<GlobalSetting>* globals,
                      std::string* error);

bool isOrsoFile(const std::string& path);

// ORSO text of a curve with `sampleText` (the sample in its language) in the header:
// Qz, then the measured R, sR and sQz (from the FWHM dQ) when there are data, and the
// model as R_model (or as R without data).
std::string orsoWithSample(const sample::CompiledSample& compiled, const std::string& title,
                           const std::string& sampleText, const std::vector<double>& q,
                           const std::vector<double>& r, const std::vector<double>& dr,
                           const std::vector<double>& dqFwhm, const std::vector<double>& model);

// The host's values a saved sample keeps (qOffset, dQ and dQPercent as FWHM).
ModelHostSide sampleHostSide(const sample::CompiledSample& compiled);

}  // namespace tessan::cli

#endif
