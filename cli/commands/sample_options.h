// What a command does with a sample without reading it, so that the program itself can
// do it and only the sample module reads sample files: the options refused beside
// --sample, the sample's block globals joined to --set, and ORSO output with the sample
// in its header.
#ifndef TESSAN_CLI_COMMANDS_SAMPLE_OPTIONS_H
#define TESSAN_CLI_COMMANDS_SAMPLE_OPTIONS_H

#include <string>
#include <utility>
#include <vector>

#include "cli/commands/probe_options.h"
#include "formats/global_setting.h"
#include "fit/problem/host_side.h"

namespace tessan::cli {

// "--probe, --energy, --wavelength and --no-absorption apply to --sample" when any is
// given without a sample (an angle scan takes the first three itself); empty otherwise.
std::string probeWithoutSample(const ProbeOptions& probe, const std::string& sampleFile,
                               bool angleScan);

// Adds a sample's block globals to `globals`; refuses a --set of the same names.
bool addSampleGlobals(const std::vector<std::pair<std::string, double>>& sampleGlobals,
                      std::vector<GlobalSetting>* globals, std::string* error);

bool isOrsoFile(const std::string& path);

// The host's values a written sample keeps from the side a curve used: qOffset when not
// 0, dQ and dQPercent as FWHM when used.
std::vector<std::pair<std::string, double>> writtenHostValues(const fit::HostSide& side);

// ORSO text of a curve with `sampleText` (the sample in its language) in the header:
// Qz, then the measured R, sR and sQz (from the FWHM dQ) when there are data, and the
// model as R_model (or as R without data).
std::string orsoWithSample(bool xray, const std::string& title, const std::string& sampleText,
                           const std::vector<double>& q, const std::vector<double>& r,
                           const std::vector<double>& dr, const std::vector<double>& dqFwhm,
                           const std::vector<double>& model);

}  // namespace tessan::cli

#endif
