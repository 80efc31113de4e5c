/*
 * Carries out the fit command, from its arguments to the exit status. Series, descriptions and the
 * options that need the description route are handed to other runners early; what remains is one
 * measurement fitted by least squares here. That path checks options and files, reads the inputs,
 * builds and validates the problem, loads the plug-in, tries the start, fits, and computes the
 * fitted curve once more for the outputs. Cheap checks come before the fit, so a mistake ends the
 * run before time is spent on it. The report text reaches standard output even when the files
 * cannot be written.
 */
#include "cli/commands/fit_command.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "cli/commands/exit_codes.h"
#include "cli/commands/fit_options.h"
#include "cli/commands/fit_priors.h"
#include "cli/commands/fit_progress.h"
#include "cli/commands/instrument_options.h"
#include "cli/commands/least_squares.h"
#include "cli/commands/misuse.h"
#include "cli/commands/problem_fit.h"
#include "cli/commands/sample_input.h"
#include "sample/compile/fitted_sample.h"
#include "cli/commands/described_series.h"
#include "cli/commands/series_fit.h"
#include "formats/data_file.h"
#include "formats/fit_report.h"
#include "formats/model_file.h"
#include "formats/table_writer.h"
#include "formats/global_setting.h"
#include "cli/model/plugin_location.h"
#include "cli/model/reflect_result.h"
#include "sample/profile/sld_profile.h"
#include "cli/output/output_files.h"
#include "cli/modules/plot_module.h"
#include "cli/plots/fit_plot.h"
#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/model_call.h"

namespace tessan::cli {

namespace {

// Reports an input at fault and yields the usage status, so that a caller can write `return
// inputError(...)`.
int inputError(std::ostream& err, const std::string& why) {
    err << "tessan-host fit: " << why << '\n';
    return kExitUsage;
}

// Puts the command line's settings into the same form as a model file's, so that mergedHostSide
// can lay one over the other. A resolution not given stays unset here, which leaves the model's in
// force.
fit::HostSide startingHostSide(const FitOptions& options, const ModelHostSide& model) {
    ModelHostSide commandLine;
    commandLine.qOffset = options.qOffset;
    commandLine.dQ = options.dq;
    commandLine.dQPercent = options.dqPercent;
    if (!options.resolution.empty()) {
        commandLine.resolution =
            options.resolution == "sigma" ? fit::Resolution::Sigma : fit::Resolution::Fwhm;
    }
    return mergedHostSide(model, commandLine);
}

// What the run starts from. With a sample, `coefficients` stays empty and the caller fills
// `modelSide` from the compiled sample.
struct Inputs {
    std::vector<double> coefficients;
    ModelHostSide modelSide;
    MeasuredData data;
};

// Reads the model file, if one is named, and then the data. The status returned is final: on
// failure the message has already gone to `err`, and the caller just returns it.
int readInputs(const FitOptions& options, Inputs* inputs, std::ostream& err) {
    std::string error;
    if (options.modelFile.empty()) {
        // A sample gives the coefficients; the caller takes its host side.
    } else if (!readModelFile(options.modelFile, &inputs->coefficients, &inputs->modelSide, &error)) {
        return inputError(err, error);
    }
    // The resolution option also tells the data reader how to take the file's resolution column;
    // without the option this stays empty.
    std::optional<ResolutionKind> columns;
    if (!options.resolution.empty()) {
        columns = options.resolution == "sigma" ? ResolutionKind::Sigma : ResolutionKind::Fwhm;
    }
    if (!readDataFile(options.dataFile, columns, &inputs->data, &error)) {
        return inputError(err, error);
    }
    if (std::string warning = leftOutWarning(inputs->data, options.dataFile); !warning.empty())
        err << "warning: " << warning << '\n';
    return kExitSuccess;
}

// The fitted model at the window's points and the files asked for.
struct Outcome {
    std::vector<double> coefficients;
    fit::HostSide side;
    // Indices into the full measured data. The curve in `model` follows this list and not the
    // data: with a window of 3, 4, 5, model[0] belongs to data point 3.
    std::vector<size_t> window;
    std::vector<double> model;
};

// Gathers the requested files in a list and writes none of them. If the figure cannot be drawn it
// sets `error` and returns an empty list, so the caller writes no file at all instead of a partial
// set.
std::vector<OutputFile> outputFiles(const FitOptions& options, const FitReport& report,
                                    const Outcome& outcome, const MeasuredData& data,
                                    std::ostream& err, std::string* error) {
    const fit::Problem& problem = *report.problem;
    const fit::Summary& summary = *report.summary;
    const fit::Measurement& m = problem.measurements()[0];
    const bool early = summary.stop != fit::StopReason::Converged;
    // Added to titles and headers when the fit did not converge, so that a saved file says its
    // values are the best so far. A converged fit adds nothing.
    const std::string mark =
        early ? std::string(" (") + fit::stopReasonText(summary.stop) + ": best so far)" : "";
    std::vector<OutputFile> files;
    if (!options.reportFile.empty()) files.push_back({options.reportFile, fitReportJson(report)});
    if (!options.saveModel.empty()) {
        files.push_back(
            {options.saveModel,
             formatModelFile(options.function + " fitted to " + options.dataFile + " by " +
                                 summary.method + mark,
                             outcome.coefficients, m.function->layout, problem.layers(0),
                             problem.blockLayers(0), outcome.side, report.setups[0])});
    }
    // Kept by the table's file, which streams its rows from it when it is written.
    auto windowed = std::make_shared<MeasuredData>();
    MeasuredData& window = *windowed;
    window.format = data.format;
    // Cuts the data down to the fitted window, keeping its columns aligned with the model curve.
    for (size_t i : outcome.window) {
        window.q.push_back(data.q[i]);
        window.r.push_back(data.r[i]);
        // An unweighted fit leaves dr empty even if the file has the column. The outputs below
        // then carry no error bars that the fit did not use, and the plot marks itself unweighted
        // by the same test.
        if (!data.dr.empty() && !m.unweighted) window.dr.push_back(data.dr[i]);
        if (!data.dq.empty()) window.dq.push_back(data.dq[i]);
    }
    // Null when the coefficients came from a model file; the sample text is then empty.
    const auto* fittedSample = dynamic_cast<const sample::CompiledSample*>(m.coefficientModel.get());
    const std::string sampleText =
        fittedSample ? sample::fittedSampleText(*fittedSample, problem, summary, 0, outcome.side) : "";
    if (!options.saveSample.empty()) {
        files.push_back({options.saveSample, "# " + fittedSample->function() + " fitted to " +
                                                 options.dataFile + " by " + summary.method + mark +
                                                 "\n" + sampleText});
    }
    // The ORSO form needs a fitted sample for its header. Without one, the same file name goes on
    // to the table branch below.
    if (fittedSample && isOrsoFile(options.outputFile)) {
        // The data and the fitted curve, the fitted sample in the header.
        const bool xray = fittedSample->stack().probe == sample::Probe::Xray;
        files.push_back({options.outputFile,
                         orsoWithSample(xray, options.sampleFile + " fitted to " + options.dataFile,
                                        sampleText, window.q, window.r, window.dr, window.dq,
                                        outcome.model)});
    } else if (!options.outputFile.empty()) {
        auto result = std::make_shared<ReflectResult>();
        result->function = findReflectFunction(options.function);
        result->modelName = options.saveModel.empty() ? "fitted model" : options.saveModel;
        result->q = window.q;
        result->curves = {{"R_model", outcome.model}};
        // A plain pointer, valid as long as `windowed` lives; the writer below therefore has to
        // hold both shared pointers.
        result->data = windowed.get();
        result->dataName = options.dataFile;
        // Runs later, when the file is written and this function has returned. That is why it
        // captures shared pointers and its own copy of the path, not references to locals.
        files.emplace_back(options.outputFile, [result, windowed, path = options.outputFile](
                                                   std::ostream& out) {
            writeTableFor(resultColumns(*result), result->q.size(), path, out);
        });
    }
    if (!options.plotFile.empty()) {
        FitPlotInput plot;
        char chi2[64];
        // Four significant digits: 1.23456 is shown as 1.235.
        std::snprintf(chi2, sizeof chi2, ", \u03c7\u00b2/N = %.4g", summary.chi2PerPoint());
        plot.title = options.function + " fit of " + options.dataFile + chi2 + mark;
        plot.q = window.q;
        plot.r = window.r;
        plot.dr = window.dr;
        plot.weighted = !window.dr.empty();
        plot.model = outcome.model;
        // Drawn from the fitted coefficients, with the globals of the run supplying the block.
        plot.profile = sldProfile(outcome.coefficients, m.function->layout,
                                  blockFromGlobals(options.globals, problem.blockLayers(0)));
        Figure figure = fitFigure(plot);
        for (const std::string& warning : figureWarnings(figure))
            err << "warning: --plot " << options.plotFile << ": " << warning << '\n';
        std::string picture;
        if (!renderFigureInModule(figure, *plotFormatFor(options.plotFile), &picture, error)) return {};
        files.push_back({options.plotFile, std::move(picture)});
    }
    return files;
}

}  // namespace

// The same run with an empty callback, for callers that do not follow the progress.
int runFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runWatchedFit(args, out, err, {});
}

// `watch` reaches the least-squares fit here and the fit of descriptions; the series runners are
// called without it.
int runWatchedFit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const fit::ProgressCallback& watch) {
    FitOptions options;
    // A status here means there is nothing to run: help was shown or the arguments were misused.
    if (std::optional<int> status = parseFitOptions(args, &options, out, err)) return *status;
    // The order of these routes matters. A series on the command line goes first; then a
    // description is tried as a series, and an empty answer lets it fall through to runProblemFit
    // below.
    if (options.series.given()) return runSeriesFit(options, out, err);
    if (!options.problemFile.empty())
        if (std::optional<int> status = runDescribedSeries(options, out, err)) return *status;
    // Angle scans, log fits and figures against 2θ take the route of fit descriptions,
    // which reads angle data.
    if (!options.problemFile.empty() || options.method == "mcmc" || instrumentGiven(options.instrument) ||
        !options.objective.empty() || !options.plotAxis.empty())
        return runProblemFit(options, out, err, watch);
    // The first complaint found is the one reported; the probe is looked at only if the globals
    // are in order.
    std::string why = globalsProblem(options.globals);
    if (why.empty()) why = probeWithoutSample(options.probe, options.sampleFile,
                                                   instrumentGiven(options.instrument));
    if (!why.empty()) return reportMisuse(err, "fit", why);
    RunFiles files;
    files.input("--model", options.modelFile);
    // One file may serve as both sample and data. It is then registered once, under --data, so
    // that it is not listed twice as an input.
    if (options.sampleFile != options.dataFile) files.input("--sample", options.sampleFile);
    files.output("--save-sample", options.saveSample);
    files.input("--data", options.dataFile);
    files.input("--plugin", options.pluginPath);
    files.output("--save-model", options.saveModel);
    files.output("-o", options.outputFile);
    files.output("--report", options.reportFile);
    files.output("--plot", options.plotFile);
    if (!checkRunFiles(files, &why)) return reportMisuse(err, "fit", why);
    // Asked before the fit, so that a plot module that cannot be used does not come to light after
    // a long run.
    if (!options.plotFile.empty() && !plotModuleReady(&why)) {
        err << "tessan-host fit: " << why << '\n';
        return kExitFunctionFailed;
    }
    // The function named by the options; a sample replaces it below with the one its media choose.
    const fit::FitFunction* function = fit::findFitFunction(options.function, &why);
    if (function == nullptr) return reportMisuse(err, "fit", why);

    std::shared_ptr<sample::CompiledSample> compiled;
    if (!options.sampleFile.empty()) {
        compiled = std::make_shared<sample::CompiledSample>();
        if (!loadSample(options.sampleFile, options.probe, compiled.get(), err, &why))
            return inputError(err, why);
        // This route builds a single measurement and never gives it a spin-down curve, so a
        // magnetic sample is sent to a description.
        if (compiled->function() == "Tessan_bmagAll")
            return inputError(err, options.sampleFile + " is magnetic: a magnetic sample is fitted "
                                   "to a spin pair; describe it in a --problem file with sample: "
                                   "and data: {up: FILE, down: FILE}");
        // The sample's globals join those of the command line, so the host set up below and the
        // profile in the plot work from one list.
        if (!addSampleGlobals(compiled->globals(), &options.globals, &why)) return reportMisuse(err, "fit", why);
        // Stored back in the options because the plug-in lookup, the messages and the report take
        // the function's name from there.
        options.function = compiled->function();
        function = fit::findFitFunction(options.function, &why);
    }
    Inputs inputs;
    if (int status = readInputs(options, &inputs, err); status != kExitSuccess) return status;
    fit::Measurement measurement;
    measurement.function = function;
    measurement.coefficients = compiled ? compiled->coefficients() : inputs.coefficients;
    measurement.coefficientModel = compiled;
    // Must come before the host side is merged and the window chosen, since both fall back on
    // modelSide.
    if (compiled) inputs.modelSide = sampleHostSide(*compiled);
    measurement.hostSide = startingHostSide(options, inputs.modelSide);
    measurement.q = inputs.data.q;
    measurement.r = inputs.data.r;
    measurement.dr = inputs.data.dr;
    measurement.dq = inputs.data.dq;
    measurement.lines = inputs.data.lines;
    measurement.source = options.dataFile;
    measurement.modelSource = compiled ? options.sampleFile : options.modelFile;
    // The window given over the model file's, as the host side is.
    if (std::optional<double> qMin = options.qMin ? options.qMin : inputs.modelSide.qMin)
        measurement.qMin = *qMin;
    if (std::optional<double> qMax = options.qMax ? options.qMax : inputs.modelSide.qMax)
        measurement.qMax = *qMax;
    measurement.unweighted = options.unweighted;
    if (options.unweighted && !measurement.dr.empty()) {
        err << "note: --unweighted: the dR column of " << options.dataFile << " is not used\n";
    }

    // A file without errors is not quietly fitted with equal weights; the user has to ask for
    // that.
    if (measurement.dr.empty() && !options.unweighted) {
        return inputError(err, options.dataFile + " has no dR column; fit it with --unweighted "
                                                  "(every dR taken as 1) if you must");
    }
    // The measurement goes in first, as the bounds and priors that follow refer to its parameters
    // by name. Validation waits until both are in place.
    fit::Problem problem;
    std::string error;
    if (!problem.addMeasurement(measurement, &error)) {
        return inputError(err, error);
    }
    for (const VariedBound& bound : options.varied) {
        if (!problem.vary(bound.name, bound.lower, bound.upper, &error)) {
            return inputError(err, "--vary " + error);
        }
    }
    if (!applyPriorOptions(options.priors, &problem, &error)) return inputError(err, error);
    if (!problem.validate(&error)) return inputError(err, error);
    // Needs the number of varied parameters, so it can run only after the bounds are applied. It
    // still comes before the plug-in is loaded.
    if (!checkLeastSquares(options, problem.variedIndices().size(), &error))
        return inputError(err, "--method " + options.method + ": " + error);

    // Declared before the plug-in and the evaluator, and so destroyed after them: locals go in
    // reverse order, and the plug-in is loaded against this host.
    standin::Host host;
    for (const GlobalSetting& global : options.globals) host.setGlobal(global.first, global.second);
    std::unique_ptr<standin::Plugin> plugin = loadPlugin(host, options.pluginPath, &error);
    if (!plugin) return inputError(err, error);
    // Two ways to be unavailable: the plug-in does not declare the function, or declares it
    // without an entry point.
    const int index = plugin->declarations().indexOf(options.function);
    if (index < 0 || plugin->entryPoint(index) == nullptr) {
        return inputError(err, options.function + " is not available in this plug-in");
    }
    // Without a thread count, 0 is passed on.
    fit::Evaluator evaluator(*plugin, problem,
                             static_cast<int>(options.threads.value_or(0)));
    int code = 0;
    // Tries the starting values before the fit. A nonzero `code` comes from the plug-in and is
    // explained with its own message; with `code` at 0, `error` holds the reason.
    if (!fit::checkStart(evaluator, &error, &code)) {
        if (code != 0) {
            err << "tessan-host fit: " << options.modelFile << ": code " << code << ": "
                << plugin->declarations().messageFor(code) << '\n';
            // Codes from 10000 up count as bad input, lower ones as a failed function: 10001 exits
            // with 2, 7 exits with 1.
            return code >= 10000 ? kExitUsage : kExitFunctionFailed;
        }
        return inputError(err, error);
    }

    fit::Summary summary;
    {
        // The block ends the progress display before anything else is written to `err`, so later
        // messages do not mix with it.
        FitWatch printer(err, watch);
        summary = fitLeastSquares(options, evaluator, printer.callback());
        printer.finish();
    }
    if (summary.pluginCode != 0) {
        err << "tessan-host fit: " << options.function << ": code " << summary.pluginCode << ": "
            << plugin->declarations().messageFor(summary.pluginCode) << '\n';
        return kExitFunctionFailed;
    }
    // A method that refused its options returns no values; checkLeastSquares above
    // should have caught it, and nothing below may read values that are not there.
    if (summary.values.empty()) return inputError(err, "--method " + options.method + ": " + summary.message);

    Outcome outcome;
    // Copies of the starting values, which apply() then overwrites with the fitted ones for
    // measurement 0. The problem keeps its own.
    outcome.coefficients = problem.measurements()[0].coefficients;
    outcome.side = problem.measurements()[0].hostSide;
    problem.apply(summary.values.data(), 0, outcome.coefficients.data(), &outcome.side);
    outcome.window = problem.window(0);
    // Just the window's points go to the model. Without a dQ column `dq` stays empty; otherwise it
    // has one entry per q.
    std::vector<double> q, dq;
    for (size_t i : outcome.window) {
        q.push_back(inputs.data.q[i]);
        if (!inputs.data.dq.empty()) dq.push_back(inputs.data.dq[i]);
    }
    // Computes the curve at the final values, so the outputs show the model that belongs to the
    // reported parameters.
    code = fit::computeModel(*plugin, *function, outcome.coefficients, q, dq, outcome.side,
                             &outcome.model);
    if (code != 0) {
        err << "tessan-host fit: " << options.function << ": code " << code << ": "
            << plugin->declarations().messageFor(code) << '\n';
        return kExitFunctionFailed;
    }
    FitReport report{&problem, &summary, options.function, options.dataFile,
                     outcome.side.resolution, {}, {}, {}};
    // Has to be filled before the files are gathered, because the saved model takes its setup from
    // the first entry. The last two numbers are the points fitted and the points read.
    report.setups = {curveSetup(options.function, function->smears, outcome.side, inputs.data,
                                options.dataFile, measurement.qMin, measurement.qMax,
                                outcome.window.size(), inputs.data.q.size())};
    // Emptied because from here on a nonempty text means that the outputs failed.
    error.clear();
    std::vector<OutputFile> outputs = outputFiles(options, report, outcome, inputs.data, err, &error);
    // The fit's result still reaches standard output when a file cannot hold it.
    const bool written = error.empty() && writeOutputFiles(outputs, &error);
    out << fitReportText(report);
    // A failed write outranks how the fit ended: the status is 1 even for a converged fit.
    if (!written) {
        err << "tessan-host fit: " << error << '\n';
        return kExitNotWritten;
    }
    // Stopping early is not an error: the files and the report are out, and status 3 tells scripts
    // that the values are not converged.
    return summary.stop == fit::StopReason::Converged ? kExitSuccess : kExitStoppedEarly;
}

}  // namespace tessan::cli
