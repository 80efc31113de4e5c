// A fit description file turned into the fitting problem it describes: the same
// fit::Problem that the command line's flags build for one measurement, with the data
// each measurement was read from.
#ifndef TESSAN_CLI_COMMANDS_DESCRIBED_FIT_H
#define TESSAN_CLI_COMMANDS_DESCRIBED_FIT_H

#include <memory>
#include <string>
#include <vector>

#include "formats/data_file.h"
#include "formats/fit_description.h"
#include "formats/model_file.h"
#include "fit/problem/fit_function.h"
#include "fit/problem/problem.h"
#include "sample/compile/compiled_sample.h"

namespace tessan::cli {

struct DescribedFit {
    const fit::FitFunction* function = nullptr;
    std::vector<double> coefficients;  // the model file's
    ModelHostSide modelSide;
    fit::Problem problem;
    std::vector<MeasuredData> data;      // per measurement: its data, or its spin-up curve
    std::vector<MeasuredData> spinDown;  // per measurement: a pair's spin-down curve
    std::vector<std::string> warnings;   // about the data read, for the front end to give
    // A description's sample (every measurement's coefficient model), the function it
    // chose and the block's globals it needs.
    std::shared_ptr<sample::CompiledSample> sample;
    std::vector<GlobalSetting> sampleGlobals;
    std::string sampleWarnings;  // lines to show on standard error
};

// Reads the model and data files and builds the problem: every name shared unless a
// measurement claims it, the values set and bounds given, then the problem's own
// checks. Errors name the description's line where one is to blame.
bool buildDescribedFit(const FitDescription& description, DescribedFit* fit, std::string* error);

}  // namespace tessan::cli

#endif
