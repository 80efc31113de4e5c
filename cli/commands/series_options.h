// The options of `tessan-host fit --series`: the files of the series, where each curve's
// series value comes from, how the fits start, the parameters shared by all curves, and
// whether a failure stops the series. Parsed by the fit command (declareSeriesOptions
// adds them to its command line) and run by cli/commands/series_fit.h.
#ifndef TESSAN_CLI_COMMANDS_SERIES_OPTIONS_H
#define TESSAN_CLI_COMMANDS_SERIES_OPTIONS_H

#include <string>
#include <vector>

namespace tessan::cli {

class CommandLine;
struct FitOptions;

struct SeriesOptions {
    std::vector<std::string> files;  // in the order given
    std::vector<double> values;      // --series-values, one per file
    bool valuesGiven = false;
    std::string key;    // --series-key: a dotted path into each ORSO header
    std::string regex;  // --series-regex: matched against each file's name
    bool warmStart = false, independent = false;
    std::vector<std::string> shared;  // --shared: fitted once for all curves
    bool strict = false;
    // From a fit description: values its parameters set, and where each set value and
    // each --vary bound was written ("fit.yaml:12: "), for messages; empty from the
    // command line, whose messages name the option.
    struct SetValue {
        std::string name;
        double value = 0;
        std::string origin;
    };
    std::vector<SetValue> setValues;
    std::vector<std::string> variedOrigins;  // one per FitOptions::varied, or empty

    bool given() const { return !files.empty(); }
};

// Adds --series, --series-values, --series-key, --series-regex, --warm-start,
// --independent, --shared and --strict to the fit command's line.
void declareSeriesOptions(CommandLine& line, SeriesOptions* options);

// What the series options cannot be combined with; empty when nothing is wrong.
std::string seriesCombinationProblem(const FitOptions& options);

// The help's paragraph on series.
extern const char kSeriesHelp[];

}  // namespace tessan::cli

#endif
