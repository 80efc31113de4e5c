// The command line of `tessan-host fit`.
#ifndef TESSAN_CLI_COMMANDS_FIT_OPTIONS_H
#define TESSAN_CLI_COMMANDS_FIT_OPTIONS_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/series_options.h"
#include "cli/model/global_setting.h"

namespace tessan::cli {

// --vary NAME=LO:HI as typed.
struct VariedBound {
    std::string name;
    double lower = 0.0, upper = 0.0;
};

struct FitOptions {
    std::string modelFile;
    std::string dataFile;
    std::string function = "TessanAll";
    bool functionGiven = false;
    std::vector<VariedBound> varied;  // in the order given
    std::string method = "lm";
    std::optional<int64_t> seed, population, maxEvaluations, threads;
    std::optional<double> qOffset, dq, dqPercent, qMin, qMax;
    std::string resolution;  // "", "fwhm" or "sigma"
    bool unweighted = false;
    std::vector<GlobalSetting> globals;  // --set, in the order given
    std::string saveModel, outputFile, reportFile, plotFile;
    // A fit description (YAML) in place of --model, --data, --function and --vary.
    std::string problemFile;
    // --method mcmc: the ensemble sampler's size and what its outputs keep.
    std::optional<int64_t> walkers, steps, burn, thin;
    std::string chainFile, profileBandFile, cornerFile;
    std::string pluginPath;  // empty: the module that came with the program
    SeriesOptions series;    // --series FILE... and its settings
};

// Parses the arguments after "fit". Empty when the command should run with *options;
// else the exit status, after the help or the misuse was printed.
std::optional<int> parseFitOptions(const std::vector<std::string>& args, FitOptions* options,
                                   std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
