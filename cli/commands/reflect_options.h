// The command line of `tessan-host reflect`.
#ifndef TESSAN_CLI_COMMANDS_REFLECT_OPTIONS_H
#define TESSAN_CLI_COMMANDS_REFLECT_OPTIONS_H

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/probe_options.h"
#include "formats/global_setting.h"
#include "formats/data_file.h"
#include "formats/instrument_settings.h"
#include "cli/model/q_grid.h"

namespace tessan::cli {

struct ReflectOptions {
    std::string function = "TessanAll";
    std::string modelFile;  // empty: the built-in example for the function's layout
    // A sample in the sample language (YAML, or an .ort header) in place of a model: it
    // chooses the function, the coefficients and the block's globals.
    std::string sampleFile;
    ProbeOptions probe;
    std::string dataFile;
    bool hasQRange = false;
    QRange qRange;  // the default range unless --q-range is given
    std::optional<ResolutionKind> resolution;
    // The host's side of the model, as tessan-host fit uses it: a Q offset (1/Å), a
    // constant resolution (1/Å, or percent of Q) and a window of measured Q.
    std::optional<double> qOffset, dq, dqPercent, qMin, qMax;
    InstrumentSettings instrument;  // an angle scan: --columns, --wavelength, ...
    std::string plotAxis;           // "", "q" or "2theta"
    std::vector<GlobalSetting> globals;  // --set, in the order given
    std::string outputFile;              // empty: the table goes to standard output
    std::string plotFile;
    bool rq4 = false;
    std::string pluginPath;  // empty: the module that came with the program
};

// Parses the arguments after "reflect". Empty when the command should run with
// *options; else the exit status, after the help or the misuse was printed.
std::optional<int> parseReflectOptions(const std::vector<std::string>& args,
                                       ReflectOptions* options, std::ostream& out,
                                       std::ostream& err);

}  // namespace tessan::cli

#endif
