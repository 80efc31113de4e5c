// A sample file as the program itself sees it, which never reads one (the sample module
// does, cli/modules/sample_module.h): what it asks for and the plain data it gets back,
// the plug-in call the sample compiles to.
#ifndef TESSAN_CLI_COMMANDS_SAMPLE_CALL_H
#define TESSAN_CLI_COMMANDS_SAMPLE_CALL_H

#include <string>
#include <utility>
#include <vector>

#include "cli/commands/probe_options.h"
#include "formats/model_file.h"

namespace tessan::cli {

struct SampleRequest {
    std::string path;
    ProbeOptions probe;
    // Whether to write the sample back, and the command line's host settings, which the
    // written sample keeps over the file's as a curve uses them (mergedHostSide).
    bool writeBack = false;
    ModelHostSide commandLineSide;
};

struct SampleCall {
    std::string function;
    std::vector<double> coefficients;                     // at the start values
    std::vector<std::pair<std::string, double>> globals;  // the repeated block's
    ModelHostSide hostSide;  // the file's qOffset, dQ and dQPercent (FWHM)
    bool xray = false;
    std::vector<std::string> warnings;
    // With writeBack: the sample in its language at its start values, with their vary
    // ranges and the host's values of the merged side.
    std::string text;
};

}  // namespace tessan::cli

#endif
