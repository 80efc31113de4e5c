// The curves of a series as read: each file's data and series value, and the problem
// one model builds for it; a file that cannot be used keeps its reason instead.
//
// A curve's problem comes from a CurveModel: the coefficient wave of --model, or the
// compiled --sample whose named parameters set the wave, each with the command line's
// host side, Q window and --vary; nothing else of the series tells them apart.
#ifndef TESSAN_CLI_COMMANDS_SERIES_CURVES_H
#define TESSAN_CLI_COMMANDS_SERIES_CURVES_H

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/fit_options.h"
#include "formats/data_file.h"
#include "formats/model_file.h"
#include "formats/series_values.h"
#include "fit/problem/fit_function.h"
#include "fit/problem/problem.h"
#include "sample/compile/compiled_sample.h"

namespace tessan::cli {

// Builds the problem of one curve from its data (read from `source`), with the varied
// parameters set; false with the reason, naming the file.
using CurveModel = std::function<bool(const MeasuredData& data, const std::string& source,
                                      fit::Problem* problem, std::string* error)>;

// The model of --model: its coefficient wave, the command line's host side over the
// model file's, the Q window, the values a description sets and --vary. `options`
// must outlive the model.
CurveModel modelFileCurves(const FitOptions& options, const fit::FitFunction* function,
                           std::vector<double> coefficients, ModelHostSide modelSide);

// The model of --sample: the compiled sample's wave and parameters (their vary ranges
// the sample's, --vary adding or overriding), its host values under the command line's.
// The sample is shared by every curve's problem (its compute() is safe on any thread).
CurveModel sampleCurves(const FitOptions& options, const fit::FitFunction* function,
                        std::shared_ptr<const sample::CompiledSample> sample);

// What fails for every file, found before any is read: the model's own checks and
// --vary on a made-up curve of 1 000 points, then the --shared names.
bool checkSeriesModel(const CurveModel& model, const std::string& modelSource,
                      const std::vector<std::string>& shared, std::string* error);

// One file of the series, as read.
struct SeriesCurve {
    std::string file;
    HeaderValue value;  // NaN when the series has no values
    MeasuredData data;
    std::unique_ptr<fit::Problem> problem;  // null: the file could not be used
    std::string error;                      // why not
};

// Reads every file and finds its series value (timestamps after the earliest); a file
// that fails is marked, with warnings about points left out on `err`. False only for
// what is wrong whatever the files (a pattern that does not compile).
bool readSeries(const FitOptions& options, const CurveModel& model, std::vector<SeriesCurve>* curves,
                std::ostream& err, std::string* error);

}  // namespace tessan::cli

#endif
