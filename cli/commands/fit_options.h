// The command line of `tessan-host fit`.
#ifndef TESSAN_CLI_COMMANDS_FIT_OPTIONS_H
#define TESSAN_CLI_COMMANDS_FIT_OPTIONS_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/probe_options.h"
#include "formats/instrument_settings.h"
#include "cli/commands/series_options.h"
#include "formats/global_setting.h"

namespace tessan::cli {

// --vary NAME=LO:HI as typed.
struct VariedBound {
    std::string name;
    double lower = 0.0, upper = 0.0;
};

// --prior NAME=MEAN:SD as typed.
struct PriorOption {
    std::string name;
    double mean = 0.0, sd = 0.0;
};

struct FitOptions {
    std::string modelFile;
    // A sample in the sample language in place of --model (an .ort one is the data too),
    // its varied parameters from its `vary`; --save-sample writes it fitted.
    std::string sampleFile, saveSample;
    ProbeOptions probe;
    std::string dataFile;
    std::string function = "TessanAll";
    bool functionGiven = false;
    std::vector<VariedBound> varied;  // in the order given
    std::string method = "lm";
    // Counts, each checked against its range of fit/problem/count_limits.h as it is read.
    std::optional<uint64_t> seed, population, maxEvaluations, maxGenerations, threads;
    std::optional<double> qOffset, dq, dqPercent, qMin, qMax;
    std::string resolution;  // "", "fwhm" or "sigma"
    bool unweighted = false;
    InstrumentSettings instrument;  // an angle scan: --columns, --wavelength, ...
    std::string objective;          // "", "chi2" or "log"
    std::string plotAxis;           // "", "q" or "2theta"
    std::vector<GlobalSetting> globals;  // --set, in the order given
    std::string saveModel, outputFile, reportFile, plotFile;
    // A fit description (YAML) in place of --model, --data, --function and --vary.
    std::string problemFile;
    // --method mcmc: the ensemble sampler's size and what its outputs keep.
    std::optional<uint64_t> walkers, steps, burn, thin;
    std::string chainFile, profileBandFile, cornerFile;
    std::string pluginPath;  // empty: the module that came with the program
    std::vector<PriorOption> priors;  // in the order given
    std::string uncertainty = "gauss-newton";  // or "hessian": sigma from chi^2's Hessian too
    SeriesOptions series;    // --series FILE... and its settings
};

// Parses the arguments after "fit". Empty when the command should run with *options;
// else the exit status, after the help or the misuse was printed.
std::optional<int> parseFitOptions(const std::vector<std::string>& args, FitOptions* options,
                                   std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
