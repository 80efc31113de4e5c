/*
 * Computes reflectivity curves from one model and writes them as a table, an ORSO file or a plot,
 * with a chi^2 line when measured data can be compared. Control runs straight through the command
 * function: options and file names are checked, a sample, model or built-in example supplies
 * coefficients, data or a grid supplies Q, and the plug-in is loaded and its function checked
 * before the computation. The inputs structure carries what was read, and the result points into
 * it, so it must stay alive until the report is printed. Failures return early with an exit
 * status, and output files are written only once everything they hold is ready or can be streamed.
 */
#include "cli/commands/reflect_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/commands/exit_codes.h"
#include "cli/commands/instrument_options.h"
#include "cli/commands/misuse.h"
#include "cli/commands/reflect_options.h"
#include "formats/curve_setup.h"
#include "cli/commands/sample_options.h"
#include "formats/instrument_setup.h"
#include "formats/table_writer.h"
#include "formats/model_file.h"
#include "cli/model/block_rules.h"
#include "cli/model/example_model.h"
#include "cli/model/function_shape.h"
#include "cli/model/model_evaluation.h"
#include "cli/model/plugin_location.h"
#include "cli/model/reflect_result.h"
#include "cli/model/scan_reading.h"
#include "formats/number_text.h"
#include "cli/output/output_files.h"
#include "cli/plots/angle_axis.h"
#include "cli/plots/figure_renderer.h"
#include "cli/modules/plot_module.h"
#include "cli/modules/sample_module.h"
#include "cli/plots/reflect_plot.h"
#include "fit/problem/fit_function.h"
#include "fit/evaluation/instrument_call.h"
#include "fit/evaluation/model_call.h"

namespace tessan::cli {

namespace {

// The plug-in's code for a coefficient wave whose length does not fit its layer count.
constexpr int kCoefficientCountCode = 10004;

int usageError(std::ostream& err, const std::string& why) {
    return reportMisuse(err, "reflect", why);
}

// Writes the message exactly as given, so a caller that wants the program's name in front adds it
// itself. The status is the one for misuse.
int inputError(std::ostream& err, const std::string& why) {
    err << why << '\n';
    return kExitUsage;
}

// The declared function reflect can evaluate, or a message saying why not.
std::string functionProblem(const standin::Plugin& plugin, const std::string& name,
                            const ReflectFunction* known) {
    // The checks run from the general to the particular: declared at all, present in the plug-in,
    // then of the shape reflect can call. An empty string means the function can be used, and then
    // `known` is certainly not null, which the command relies on when it dereferences its function
    // pointer afterwards.
    const standin::Declarations& declarations = plugin.declarations();
    int index = declarations.indexOf(name);
    if (index < 0) {
        std::string names;
        for (const auto& function : declarations.functions) names += " " + function.name;
        return "unknown function '" + name + "'; the plug-in declares" + names;
    }
    if (plugin.entryPoint(index) == nullptr) return name + " is not available in this plug-in";
    // The index is known not to be negative here, so the cast cannot turn a failed lookup into a
    // huge position.
    Shape shape = shapeOf(declarations.functions[static_cast<size_t>(index)]);
    if (known == nullptr || shape != (known->pointFunction ? Shape::Point : Shape::AllAtOnce)) {
        return "reflect cannot evaluate " + name + "; 'tessan-host call " + name +
               "' calls it with waves of your own";
    }
    return "";
}

// Filled by readInputs. The result keeps a pointer to `data`, so an instance must outlive the
// result built from it.
struct Inputs {
    std::vector<double> coefficients;
    ModelHostSide modelSide;  // the model file's host comments
    std::string modelName;
    MeasuredData data;  // inside the Q window
    fit::Instrument instrument;  // an angle scan's; no lines for Q data
    bool hasData = false;
    // Either a copy of the data's Q after the window, or the grid of the range option. It is moved
    // into the result before the curves are computed and must not be read after that.
    std::vector<double> q;
    // The Q window (measured Q, 1/Å): the options' over the model file's; the points read.
    double qMin = -INFINITY, qMax = INFINITY;
    // Counted before the window is applied, so the report can set the points used against the
    // points read. Stays 0 without data.
    size_t pointsRead = 0;
};

// Only the points with qMin <= Q <= qMax.
void keepWindow(double qMin, double qMax, MeasuredData* data) {
    // Only the fields copied below survive a window. A column added to MeasuredData must be added
    // here as well, or it vanishes as soon as a window is given.
    MeasuredData kept;
    kept.format = data->format;
    kept.dqReadAs = data->dqReadAs;
    for (size_t i = 0; i < data->q.size(); ++i) {
        // Both ends are inclusive: with a window of 0.01 to 0.2, points at 0.01 and 0.2 stay and
        // one at 0.25 goes. The negated form also drops a point whose Q is NaN, which the plain
        // opposite comparisons would let through.
        if (!(data->q[i] >= qMin && data->q[i] <= qMax)) continue;
        kept.q.push_back(data->q[i]);
        kept.r.push_back(data->r[i]);
        // An empty column means the data has none, so it must stay empty. A column that is present
        // is filtered with the same index as Q, which keeps all columns the same length and row by
        // row in step.
        if (!data->dr.empty()) kept.dr.push_back(data->dr[i]);
        if (!data->dq.empty()) kept.dq.push_back(data->dq[i]);
        if (!data->theta.empty()) kept.theta.push_back(data->theta[i]);
        if (!data->dtheta.empty()) kept.dtheta.push_back(data->dtheta[i]);
        if (!data->lines.empty()) kept.lines.push_back(data->lines[i]);
    }
    *data = std::move(kept);
}

// The settings given as options, in the form the model's own take. They are needed twice: handed
// over with a sample request, and merged with the model's side before computing.
ModelHostSide commandLineSide(const ReflectOptions& options) {
    ModelHostSide commandLine;
    commandLine.qOffset = options.qOffset;
    commandLine.dQ = options.dq;
    commandLine.dQPercent = options.dqPercent;
    // The resolution kind is set only when the option was given, so an absent option is not
    // mistaken for a choice of one kind.
    if (options.resolution) {
        commandLine.resolution = *options.resolution == ResolutionKind::Sigma
                                     ? fit::Resolution::Sigma
                                     : fit::Resolution::Fwhm;
    }
    return commandLine;
}

// The curves at the given Q (with `column` the data's resolutions there, or empty). The
// functions a fit can use are computed exactly as the fit computes them, host side
// included; the others at Q + qOffset.
int computeBlock(const standin::Plugin& plugin, const ReflectFunction& function,
                 const std::vector<double>& coefficients, const std::vector<double>& q,
                 const std::vector<double>& column, const fit::HostSide& side, bool* smeared,
                 std::vector<NamedColumn>* curves) {
    // The lookup's message is not wanted: finding nothing here is no error, it only selects the
    // direct evaluation at the end.
    std::string ignored;
    const fit::FitFunction* fitted = fit::findFitFunction(function.name, &ignored);
    // This case must come before the general one, which yields a single curve and would lose the
    // second spin state.
    if (fitted != nullptr && fitted->spinPair) {
        // Both spin states at every Q, smeared on the host side as a fit smears them.
        *smeared = fit::callSmears(*fitted, side, !column.empty());
        NamedColumn up{"R_up", {}}, down{"R_down", {}};
        // The same Q and resolutions are passed for both states, so the two curves share one grid
        // and fit beside one Q column.
        const int code = fit::computeSpinPair(plugin, *fitted, coefficients, q, column, q, column,
                                              side, &up.values, &down.values);
        // The caller's curves are replaced only on success; with any other code they are left as
        // they were.
        if (code == 0) *curves = {up, down};
        return code;
    }
    if (fitted != nullptr) {
        *smeared = fit::callSmears(*fitted, side, !column.empty());
        NamedColumn curve{"R_model", {}};
        const int code = fit::computeModel(plugin, *fitted, coefficients, q, column, side,
                                           &curve.values);
        if (code == 0) *curves = {curve};
        return code;
    }
    // The direct evaluation receives no host side, so the offset is added here, on a copy. With an
    // offset of 0.001, a point listed at Q = 0.010 is evaluated at 0.011 and still appears as
    // 0.010 in the table. Neither the resolution column nor `smeared` is touched on this path.
    std::vector<double> shifted = q;
    for (double& value : shifted) value += side.qOffset;
    return evaluateModel(plugin, function, coefficients, shifted, {}, curves);
}

// Points per plug-in call. Every point's value is the same whichever call computes it,
// so a curve is computed block by block: the waves of a call stay this size (256 KiB of
// Q) whatever the number of points, and a curve of 10^7 points holds no more than its
// Q and its values.
constexpr size_t kBlockPoints = size_t{1} << 15;

// An empty vector stands for an absent column and yields an empty slice at any position; without
// that test the iterators would run past its end. Otherwise first + count must not exceed the
// size.
std::vector<double> slice(const std::vector<double>& values, size_t first, size_t count) {
    if (values.empty()) return {};
    const auto start = values.begin() + static_cast<std::ptrdiff_t>(first);
    return std::vector<double>(start, start + static_cast<std::ptrdiff_t>(count));
}

// Every curve at every Q of the inputs, into result->curves.
int computeCurves(const standin::Plugin& plugin, const ReflectFunction& function,
                  const Inputs& inputs, const fit::HostSide& side, ReflectResult* result) {
    std::string ignored;
    const fit::FitFunction* fitted = fit::findFitFunction(function.name, &ignored);
    // Angle data is computed from its angles and instrument, not from Q, so it must branch off
    // before the block loop. The values still line up with result->q, because window filtering
    // treats angles and Q alike.
    if (fitted != nullptr && inputs.instrument.angleSpace()) {
        // An angle scan is as long as the data read whole: one call at its angles.
        result->smeared = fit::instrumentSmears(*fitted, inputs.instrument, side, !inputs.data.dtheta.empty());
        NamedColumn curve{"R_model", {}};
        const int code = fit::computeInstrumentModel(plugin, *fitted, inputs.coefficients, inputs.data.theta,
                                                     inputs.data.dtheta, inputs.instrument, side, &curve.values);
        if (code == 0) result->curves = {curve};
        return code;
    }
    const std::vector<double>& q = result->q;
    const std::vector<double> noColumn;
    // Without data the column is empty, and every slice of it stays empty. With data it is either
    // empty or as long as Q, so a block's slices of both cover the same points.
    const std::vector<double>& column = inputs.hasData ? inputs.data.dq : noColumn;
    // For 70000 points the blocks start at 0, 32768 and 65536 and hold 32768, 32768 and 4464
    // points.
    for (size_t first = 0; first < q.size(); first += kBlockPoints) {
        const size_t count = std::min(kBlockPoints, q.size() - first);
        std::vector<NamedColumn> block;
        const int code = computeBlock(plugin, function, inputs.coefficients, slice(q, first, count),
                                      slice(column, first, count), side, &result->smeared, &block);
        // The first failing block ends the computation. Curves already begun stay partly filled,
        // so the result may be used only when the code is 0.
        if (code != 0) return code;
        // How many curves there are and what they are called is known only after the first call.
        // Full-length columns are set up then, and later blocks are copied into them by position,
        // so each block must bring the same curves in the same order.
        if (first == 0) {
            result->curves.clear();
            for (const NamedColumn& curve : block)
                result->curves.push_back({curve.name, std::vector<double>(q.size())});
        }
        for (size_t c = 0; c < block.size(); ++c)
            std::copy(block[c].values.begin(), block[c].values.end(),
                      result->curves[c].values.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return 0;
}

// Reads the model and the data; returns an exit status, kExitSuccess to go on.
int readInputs(const ReflectOptions& options, const ReflectFunction* function,
               const SampleCall* sample, Inputs* inputs, std::ostream& err) {
    // Sources of coefficients are tried in order: sample, model file, built-in example. This runs
    // before the plug-in is loaded, so `function` may be null for an unknown name; the
    // coefficients may then stay empty, and functionProblem reports the name later.
    std::string error;
    if (sample != nullptr) {
        inputs->coefficients = sample->coefficients;
        inputs->modelSide = sample->hostSide;
        inputs->modelName = options.sampleFile;
    } else if (!options.modelFile.empty()) {
        if (!readModelFile(options.modelFile, &inputs->coefficients, &inputs->modelSide,
                           &error)) {
            return inputError(err, error);
        }
        inputs->modelName = options.modelFile;
    } else if (function != nullptr) {
        ExampleModel example = exampleModel(function->layout);
        inputs->coefficients = example.coefficients;
        inputs->modelName = example.description;
    }
    // Without data there is no window either: the bounds stay infinite and the grid is used whole.
    if (options.dataFile.empty()) {
        inputs->q = qGrid(options.qRange);
        return kExitSuccess;
    }
    // Refused before the data file is opened, since one measured reflectivity column has no
    // counterpart in a spin pair or an amplitude.
    if (function != nullptr && function->result != ResultKind::Reflectivity) {
        return usageError(err, options.function +
                                   (function->result == ResultKind::SpinStates
                                        ? " gives two spin states, which one data file cannot "
                                          "be compared with"
                                        : " gives the amplitude Re r, which measured "
                                          "reflectivity cannot be compared with") +
                                   "; give --q-range instead of --data");
    }
    ScanData scan;
    if (!readScan(options.dataFile, options.instrument, options.resolution, &scan, &error)) {
        return inputError(err, error);
    }
    for (const std::string& warning : scan.warnings) err << "warning: " << warning << '\n';
    inputs->data = std::move(scan.data);
    inputs->instrument = scan.instrument;
    // Must be taken before keepWindow shortens the data.
    inputs->pointsRead = inputs->data.q.size();
    // Each bound is settled on its own. If the model file gives 0.01 to 0.2 and the options only a
    // lower bound of 0.02, the window is 0.02 to 0.2. A bound that neither gives is infinite.
    inputs->qMin = options.qMin.value_or(inputs->modelSide.qMin.value_or(-INFINITY));
    inputs->qMax = options.qMax.value_or(inputs->modelSide.qMax.value_or(INFINITY));
    // With no bound from either source the data stays exactly as it was read.
    if (options.qMin || options.qMax || inputs->modelSide.qMin || inputs->modelSide.qMax) {
        keepWindow(inputs->qMin, inputs->qMax, &inputs->data);
        // An empty window is an error here, so the later steps can count on at least one point
        // whenever a window was applied.
        if (inputs->data.q.empty()) {
            return inputError(err, options.dataFile + ": no point lies inside the Q window " +
                                       formatNumber(inputs->qMin) + " <= Q <= " +
                                       formatNumber(inputs->qMax));
        }
    }
    inputs->hasData = true;
    // A copy, not a move: the data's own Q is still needed for the angle scan check and for the
    // setup report.
    inputs->q = inputs->data.q;
    return kExitSuccess;
}

void printNotes(const ReflectOptions& options, const ReflectFunction& function,
                const Inputs& inputs, std::ostream& err) {
    // Both notes concern the data file, so a run on a grid prints neither. They only inform and
    // leave the exit status alone.
    if (!inputs.hasData) return;
    if (!inputs.data.dq.empty() && !function.smears) {
        err << "note: " << function.name << " does not smear; the dQ column of " << options.dataFile
            << " is not used\n";
    }
    if (inputs.data.dr.empty()) {
        err << "note: " << options.dataFile << " has no dR column, so there is no chi^2\n";
    }
}

}  // namespace

int runReflectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ReflectOptions options;
    // A returned status ends the run at once, whether it stands for success or failure; no value
    // means go on.
    if (std::optional<int> status = parseReflectOptions(args, &options, out, err)) return *status;
    std::string error;
    std::string problem = globalsProblem(options.globals);
    if (problem.empty()) problem = probeWithoutSample(options.probe, options.sampleFile,
                                                   instrumentGiven(options.instrument));
    if (!problem.empty()) return usageError(err, problem);
    // Every path the run reads or writes is registered, so that they are checked together before
    // the sample, model or data is read.
    RunFiles files;
    files.input("--model", options.modelFile);
    files.input("--sample", options.sampleFile);
    files.input("--data", options.dataFile);
    files.input("--plugin", options.pluginPath);
    files.output("-o", options.outputFile);
    files.output("--plot", options.plotFile);
    if (!checkRunFiles(files, &error)) return usageError(err, error);
    SampleCall sample;
    if (!options.sampleFile.empty()) {
        const SampleRequest request{options.sampleFile, options.probe, isOrsoFile(options.outputFile),
                                    commandLineSide(options)};
        // A refused sample counts as bad input, while a missing module counts as a failed
        // function, so scripts can tell the two apart by exit status.
        switch (readSampleInModule(request, &sample, &error)) {
        case SampleReading::Read: break;
        case SampleReading::Refused: return inputError(err, error);
        case SampleReading::ModuleMissing:
            err << "tessan-host: " << error << '\n';
            return kExitFunctionFailed;
        }
        for (const std::string& warning : sample.warnings) err << "warning: " << warning << '\n';
        // The sample's globals join those of the options here, before the host receives them
        // further down. The function name it sets must likewise be in place before the lookup
        // below.
        if (!addSampleGlobals(sample.globals, &options.globals, &error)) return usageError(err, error);
        options.function = sample.function;
    }
    // Asked before any reading or computing, so that a long calculation is not spent on a plot
    // that cannot be drawn.
    if (!options.plotFile.empty() && !plotModuleReady(&error)) {
        err << "tessan-host: " << error << '\n';
        return kExitNotWritten;
    }
    // May be null for an unknown name. It must not be dereferenced until functionProblem has
    // passed, which needs the loaded plug-in.
    const ReflectFunction* function = findReflectFunction(options.function);
    Inputs inputs;
    int status = readInputs(options, function, options.sampleFile.empty() ? nullptr : &sample,
                            &inputs, err);
    if (status != kExitSuccess) return status;

    // Declared before the plug-in, so it is destroyed after it; the plug-in is loaded against this
    // host.
    standin::Host host;
    for (const GlobalSetting& global : options.globals) host.setGlobal(global.first, global.second);
    std::unique_ptr<standin::Plugin> plugin = loadPlugin(host, options.pluginPath, &error);
    if (!plugin) return inputError(err, "tessan-host: " + error);
    problem = functionProblem(*plugin, options.function, function);
    if (!problem.empty()) return usageError(err, problem);
    printNotes(options, *function, inputs, err);
    for (const std::string& warning : blockWarnings(function->layout, inputs.coefficients,
                                                    options.globals, function->pointFunction))
        err << "warning: " << warning << '\n';

    // This one merged side serves the checks, the curve, and the report, so what is printed
    // describes what was computed.
    fit::HostSide side = mergedHostSide(inputs.modelSide, commandLineSide(options));
    if (inputs.instrument.angleSpace()) {
        // The checks a fit of this scan makes, for the one curve computed here.
        std::string why;
        const fit::FitFunction* fitted = fit::findFitFunction(options.function, &why);
        // Without this refusal computeCurves would take its Q path for such a function and ignore
        // the instrument.
        if (fitted == nullptr)
            return usageError(err, options.function + " is not computed for angle scans; TessanAll and "
                                                      "Tessan_imagAll are");
        // Changes `side`, so it must come before the side is copied into the measurement to be
        // checked, and before the curves are computed.
        putAngleSide(options.instrument, inputs.modelSide, &side);
        fit::Measurement scanned;
        scanned.function = fitted;
        scanned.hostSide = side;
        scanned.source = options.dataFile;
        scanned.q = inputs.data.q;
        scanned.theta = inputs.data.theta;
        scanned.dtheta = inputs.data.dtheta;
        scanned.instrument = inputs.instrument;
        if (!fit::checkAngleScan(scanned, &why)) return inputError(err, why);
    }
    // Drawing against 2theta reads the data's angles, which exist only for an angle scan; a grid
    // or Q data is turned away here, before any computing.
    if (!options.plotAxis.empty() && options.plotAxis == "2theta" && !inputs.instrument.angleSpace())
        return usageError(err, "--plot-axis 2theta draws angle data; " +
                                   (options.dataFile.empty() ? std::string("no --data is given")
                                                             : options.dataFile + " holds Q"));
    // A constant resolution asked for by option is an error when the function cannot smear,
    // because the request would be silently lost. The same setting coming from the model earns
    // only the note that follows, so one model can serve several functions.
    if ((options.dq || options.dqPercent) && !function->smears) {
        return usageError(err, std::string(options.dq ? "--dq" : "--dq-percent") + ": " +
                                   options.function +
                                   " does not smear; TessanAll and Tessan_imagAll do");
    }
    if (side.hasConstantResolution() && !function->smears) {
        err << "note: " << function->name << " does not smear; the model's resolution is not used\n";
    }
    ReflectResult result;
    // The function and the data are held by pointer, not copied, so `inputs` must neither move nor
    // go away while the result is in use.
    result.function = function;
    result.modelName = inputs.modelName;
    // From here on result.q is the only valid Q grid.
    result.q = std::move(inputs.q);
    if (inputs.hasData) {
        result.data = &inputs.data;
        result.dataName = options.dataFile;
    }
    int code = computeCurves(*plugin, *function, inputs, side, &result);
    if (code != 0) {
        // Codes from 10000 up blame the input, lower ones the calculation. Code 10004 is reported
        // under the model's name with the coefficient count explained, and ends with the usage
        // status; a code of 12 would be reported under the function's name and end with the
        // failure status.
        bool badInput = code >= 10000;
        err << (badInput ? inputs.modelName : options.function) << ": code " << code << ": "
            << plugin->declarations().messageFor(code);
        if (code == kCoefficientCountCode)
            err << " (" << coefficientCountExplanation(function->layout, inputs.coefficients,
                                                       options.globals)
                << ")";
        err << '\n';
        return badInput ? kExitUsage : kExitFunctionFailed;
    }

    // The table streams from the result's arrays, to its file or standard output.
    const std::vector<TableColumn> table = resultColumns(result);
    const size_t rows = result.q.size();
    // Outputs are gathered first and written in one step, so a plot that fails to render leaves no
    // table file behind.
    std::vector<OutputFile> outputs;
    // The ORSO form holds a single model curve and needs a sample for its header. Any other
    // combination falls through to the ordinary table writer.
    if (!options.sampleFile.empty() && isOrsoFile(options.outputFile) && result.curves.size() == 1) {
        // ORSO text with the sample in its header, written back with the host's side as
        // the curve used it.
        const MeasuredData none;
        const MeasuredData& data = inputs.hasData ? inputs.data : none;
        outputs.push_back({options.outputFile,
                           orsoWithSample(sample.xray, options.sampleFile, sample.text, result.q,
                                          data.r, data.dr, data.dq, result.curves[0].values)});
    } else if (!options.outputFile.empty()) {
        // The lambda captures by reference, so the table, the row count and the options must live
        // until the files have been written.
        outputs.emplace_back(options.outputFile, [&](std::ostream& stream) {
            writeTableFor(table, rows, options.outputFile, stream);
        });
    }
    if (!options.plotFile.empty()) {
        Figure figure = resultFigure(result, options.rq4);
        // Relies on one angle per Q, which holds because both come from the same filtered data and
        // the axis was checked above.
        if (options.plotAxis == "2theta") drawAgainstTwoTheta(result.q, inputs.data.theta, &figure);
        for (const std::string& warning : figureWarnings(figure))
            err << "warning: --plot " << options.plotFile << ": " << warning << '\n';
        std::string picture;
        if (!renderFigureInModule(figure, *plotFormatFor(options.plotFile), &picture, &error)) {
            err << "tessan-host: " << error << '\n';
            return kExitNotWritten;
        }
        outputs.emplace_back(options.plotFile, std::move(picture));
    }
    if (!writeOutputFiles(outputs, &error)) {
        err << "tessan-host: " << error << '\n';
        return kExitNotWritten;
    }
    // Standard output gets the table only when no output file is named, and only after any plot
    // has been written, so a failed write prints no table.
    if (options.outputFile.empty()) writeTable(table, rows, out);
    // No value means there is nothing to compare, as with data lacking a dR column; the two
    // summary lines are then left out and the run still succeeds.
    std::optional<double> chi2 = chiSquaredPerPoint(result);
    if (chi2) {
        // How the curve compared was made, in the fit report's words.
        CurveSetup setup = curveSetup(function->name, function->smears, side, inputs.data,
                                            options.dataFile, inputs.qMin, inputs.qMax,
                                            result.q.size(), inputs.pointsRead);
        if (inputs.instrument.angleSpace())
            describeInstrument(inputs.instrument, side, inputs.data, options.dataFile, function->smears, &setup);
        err << "smearing: " << smearingText(setup) << "; Q window: " << windowText(setup) << '\n';
        // Large enough for the longest line: 17 characters of lead text, up to 13 for the number,
        // 2 for the bracket, 20 for the count and 9 for the ending make 61, plus the terminating
        // zero.
        char text[80];
        std::snprintf(text, sizeof text, "chi^2 per point: %.6g (%zu points)\n", *chi2,
                      result.q.size());
        // The summary goes to the error stream, which keeps a table on standard output free of
        // other text.
        err << text;
    }
    return kExitSuccess;
}

}  // namespace tessan::cli
