/*
 * Runs a series fit from parsed options to the written table, report and plot, and returns the
 * exit code. Control goes through refusals that need no file contents, the shared model tried on a
 * made-up curve, the reading of the files, plug-in loading, joint or separate fits, then
 * tabulating and output. CurveResult entries are indexed by position in the series, while the fits
 * see only the usable curves, so each fit routine maps its results back. The options are copied at
 * the start because a sample changes them, and the curve model keeps referring to that copy.
 */
#include "cli/commands/series_fit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>

#include "cli/commands/exit_codes.h"
#include "cli/commands/fit_progress.h"
#include "cli/commands/instrument_options.h"
#include "cli/commands/least_squares.h"
#include "cli/commands/misuse.h"
#include "cli/commands/sample_input.h"
#include "cli/commands/series_curves.h"
#include "formats/curve_setup.h"
#include "formats/fit_report.h"
#include "formats/model_file.h"
#include "formats/series_report.h"
#include "formats/series_table.h"
#include "formats/series_values.h"
#include "formats/global_setting.h"
#include "cli/model/plugin_location.h"
#include "cli/output/output_files.h"
#include "cli/modules/plot_module.h"
#include "cli/plots/plot_format.h"
#include "cli/plots/series_plot.h"
#include "fit/evaluation/evaluator.h"
#include "fit/methods/joint_series.h"
#include "fit/methods/series_fit.h"

namespace tessan::cli {

namespace {

// Row statuses for curves without a fit, beside the stop-reason texts of statusOf. Neither equals
// "converged", so one such row is enough to keep runSeriesFit from returning kExitSuccess.
constexpr const char* kBadInput = "bad input";
constexpr const char* kNotFitted = "not fitted";

std::string pluginMessage(const standin::Plugin& plugin, int code) {
    return "code " + std::to_string(code) + ": " + plugin.declarations().messageFor(code);
}

// What each fitted curve leaves: its summary, and the report built on it.
struct CurveResult {
    fit::Summary summary;
    // Tells whether `summary` holds an outcome, which may be a failure: a start that cannot be
    // evaluated in a joint fit sets it too, so that the row shows the reason instead of "not
    // fitted".
    bool fitted = false;
    CurveSetup setup;
    // Stays null when the fit has no values. The report points at `summary` in this same object,
    // so the vector of results must not be resized or moved from once tabulate has run.
    std::unique_ptr<FitReport> report;
};

std::string statusOf(const fit::Summary& summary) { return fit::stopReasonText(summary.stop); }

// The message of a fit that did not converge, with the plug-in's words for its code.
std::string messageOf(const fit::Summary& summary, const standin::Plugin& plugin) {
    // A plug-in code takes precedence over the summary's own message, because the plug-in's text
    // says what the code means.
    if (summary.stop == fit::StopReason::Converged) return "";
    if (summary.pluginCode != 0) return pluginMessage(plugin, summary.pluginCode);
    return summary.message;
}

// "series: 340 of 1000 curves fitted" on a terminal, updated in place at most ten times a
// second from a second into the series; nothing elsewhere, where the table says it all.
class CurveCounter {
public:
    CurveCounter(std::ostream& err, bool terminal, size_t total)
        : err_(err), terminal_(terminal), total_(total), started_(std::chrono::steady_clock::now()) {}
    // [under the series' lock]
    void add() {
        // Counted before the display test, so skipped updates lose nothing. There is no lock here;
        // the caller must serialise the calls.
        ++done_;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        // With shown_ starting at 0, a call at 0.9 s prints nothing, one at 1.0 s prints, one at
        // 1.05 s is skipped and one at 1.2 s prints again.
        if (!terminal_ || seconds < 1.0 || seconds - shown_ < 0.1) return;
        shown_ = seconds;
        // The carriage return overwrites the previous count and the escape sequence clears what is
        // left of the old line. No newline is written, so finish() must end the line before other
        // messages go to the stream.
        err_ << "\rseries: " << done_ << " of " << total_ << " curves fitted\033[K" << std::flush;
        printed_ = true;
    }
    void finish() {
        if (printed_) err_ << '\n';
    }

private:
    std::ostream& err_;
    bool terminal_;
    size_t total_, done_ = 0;
    std::chrono::steady_clock::time_point started_;
    double shown_ = 0;
    bool printed_ = false;
};

// Builds the summary of a fit that never began, so that tabulate can treat it like any other
// outcome; it carries no parameter values.
fit::Summary failedStart(const std::string& why) {
    fit::Summary summary;
    summary.method = "lm";
    summary.stop = fit::StopReason::Failed;
    summary.message = why;
    return summary;
}

// The joint fit of the curves whose start can be evaluated; the others are marked failed.
fit::Summary fitJointly(const FitOptions& options, const standin::Plugin& plugin,
                        const std::vector<size_t>& usable, const std::vector<const fit::Problem*>& problems,
                        const fit::ProgressCallback& progress, std::vector<CurveResult>* results) {
    // Owns the evaluators that `curves` points to, so it has to live until fitJointSeries returns.
    std::vector<std::unique_ptr<fit::Evaluator>> evaluators;
    std::vector<const fit::Evaluator*> curves;
    std::vector<size_t> index;  // of each jointly fitted curve in the series
    for (size_t u = 0; u < usable.size(); ++u) {
        auto evaluator = std::make_unique<fit::Evaluator>(plugin, *problems[u], 1);
        std::string why;
        int code = 0;
        // One curve that cannot be evaluated would spoil the joint fit, so each start is tried
        // first and a failing curve is left out with its own reason. A nonzero code is worded by
        // the plug-in, otherwise `why` is used.
        if (!fit::checkStart(*evaluator, &why, &code)) {
            (*results)[usable[u]].summary = failedStart(code ? pluginMessage(plugin, code) : why);
            (*results)[usable[u]].fitted = true;
            continue;
        }
        // Grows in step with `curves`. With usable {0, 2, 3} and a failed start at 2, index is {0,
        // 3}, and the second joint result goes to results[3].
        index.push_back(usable[u]);
        curves.push_back(evaluator.get());
        evaluators.push_back(std::move(evaluator));
    }
    // Reached with no usable curves as well as when every start failed, so fitJointSeries is not
    // called with an empty list.
    if (curves.empty()) return failedStart("no curve could be fitted");
    fit::JointSeriesOptions joint;
    // The limit is per curve and grows with the number fitted together: by default 8 curves get
    // 800000 evaluations. The 64-bit factor keeps the product from being formed in a narrower
    // type.
    joint.maxEvaluations = options.maxEvaluations.value_or(100000) * int64_t(curves.size());
    joint.threads = static_cast<int>(options.threads.value_or(0));
    joint.progress = progress;
    fit::JointSeriesFit fitted = fit::fitJointSeries(curves, options.series.shared, joint);
    for (size_t j = 0; j < index.size(); ++j) {
        (*results)[index[j]].summary = std::move(fitted.curves[j]);
        (*results)[index[j]].fitted = true;
    }
    return fitted.summary;
}

// One fit per curve, with warm starts or independently; Ctrl-C leaves the curves not yet
// started unfitted.
void fitSeparately(const FitOptions& options, const standin::Plugin& plugin,
                   const std::vector<size_t>& usable, const std::vector<const fit::Problem*>& problems,
                   const InterruptRequest& interrupt, CurveCounter& counter,
                   std::vector<CurveResult>* results) {
    // Atomic because fits may run on several threads: a progress callback sets it and fitSeries is
    // handed its address. It is a local captured by reference, which works because fitSeries has
    // returned before it goes out of scope.
    std::atomic<bool> stop{false};
    const fit::ProgressCallback progress = [&interrupt, &stop](const fit::Progress&) {
        // True lets the fit go on. After an interrupt, the flag is raised for the rest of the
        // series and false asks the running fit to end.
        if (!interrupt.raised()) return true;
        stop = true;
        return false;
    };
    const fit::SeriesMethod method = [&](const fit::Evaluator& evaluator, const std::vector<double>& start) {
        std::string why;
        int code = 0;
        // An empty start means the problem's own starting values, which have not been tried yet. A
        // start handed in by the series goes straight to the fit without this check.
        if (start.empty() && !fit::checkStart(evaluator, &why, &code))
            return failedStart(code ? pluginMessage(plugin, code) : why);
        return fitLeastSquares(options, evaluator, progress, start);
    };
    fit::SeriesFitOptions series;
    series.start = options.series.independent ? fit::SeriesStart::Independent : fit::SeriesStart::WarmStart;
    series.threads = static_cast<int>(options.threads.value_or(0));
    series.strict = options.series.strict;
    series.stop = &stop;
    series.finished = [&counter](size_t, const fit::Summary&) { counter.add(); };
    std::vector<fit::SeriesCurveFit> fits = fit::fitSeries(plugin, problems, method, series);
    // fits[u] belongs to problems[u], which is curve usable[u] of the series; curves without a
    // problem keep fitted = false.
    for (size_t u = 0; u < usable.size(); ++u) {
        (*results)[usable[u]].summary = std::move(fits[u].summary);
        (*results)[usable[u]].fitted = fits[u].fitted;
    }
}

// The table of the series, and each fitted curve's setup and report in `results`.
SeriesTable tabulate(const FitOptions& options, const fit::FitFunction& function,
                     const standin::Plugin& plugin, const std::vector<SeriesCurve>& curves,
                     const std::vector<size_t>& usable, std::vector<CurveResult>* results) {
    SeriesTable table;
    const SeriesOptions& s = options.series;
    // The header key wins over given values or a file name pattern; with none of the three, the
    // column is named "curve".
    table.valueName = !s.key.empty() ? s.key : (s.valuesGiven || !s.regex.empty()) ? "series value" : "curve";
    table.shared = s.shared;
    // Every problem was built by the same CurveModel and options, so the first usable one can name
    // the varied columns for all rows. With no usable curve the table has no parameter columns.
    const fit::Problem* first = usable.empty() ? nullptr : curves[usable[0]].problem.get();
    if (first != nullptr) {
        for (size_t k : first->variedIndices()) {
            table.names.push_back(first->parameters()[k].name);
            table.units.push_back(first->parameters()[k].unit);
        }
    }
    // The unit of the values read, when they agree.
    bool timestamps = false;
    std::string unit;
    // Only usable curves count. A mismatch clears the unit for good: "K", "mT", "K" clears at the
    // second and stays empty at the third, because "K" differs from the empty text.
    for (size_t u = 0; u < usable.size(); ++u) {
        const HeaderValue& value = curves[usable[u]].value;
        timestamps = timestamps || value.timestamp;
        if (u == 0) unit = value.unit;
        else if (unit != value.unit) unit.clear();
    }
    // Timestamps were replaced in readSeries by the time since the earliest one, so the unit is
    // seconds whatever the header gave.
    table.valueUnit = timestamps ? "s" : unit;
    for (size_t c = 0; c < curves.size(); ++c) {
        SeriesRow row;
        row.file = curves[c].file;
        row.seriesValue = curves[c].value.value;
        CurveResult& result = (*results)[c];
        // The order of the tests matters: a curve without a problem also has fitted = false and
        // would otherwise be reported as not fitted, losing the reason its file was refused.
        if (!curves[c].problem) {
            row.status = kBadInput;
            row.message = curves[c].error;
        } else if (!result.fitted) {
            row.status = kNotFitted;
            row.message = s.strict ? "--strict: an earlier fit did not converge" : "stopped on request";
        } else {
            const fit::Summary& summary = result.summary;
            row.status = statusOf(summary);
            row.message = messageOf(summary, plugin);
            // An outcome without values keeps its status and message but gets no numbers, setup or
            // report.
            if (fit::hasValues(summary)) {
                for (size_t k = 0; k < summary.varied.size(); ++k) {
                    // Two kinds of index meet here: `values` covers all parameters and is reached
                    // through varied[k], while sigma and atBound have one entry per varied
                    // parameter. With varied {1, 4}, k = 1 takes values[4] and sigma[1].
                    row.values.push_back(summary.values[summary.varied[k]]);
                    // A parameter resting on its bound has no meaningful uncertainty, so NaN is
                    // stored in its place to keep sigmas aligned with values.
                    row.sigmas.push_back(summary.atBound[k] ? NAN : summary.sigma[k]);
                }
                row.chi2PerPoint = summary.chi2PerPoint();
                const fit::Problem& problem = *curves[c].problem;
                // Copies of the starting wave and host side, which apply() overwrites with the
                // fitted parameters. The setup then describes the host side the fitted curve used,
                // while the problem keeps its starting state.
                std::vector<double> fitted = problem.measurements()[0].coefficients;
                fit::HostSide side = problem.measurements()[0].hostSide;
                problem.apply(summary.values.data(), 0, fitted.data(), &side);
                result.setup = curveSetup(options.function, function.smears, side, curves[c].data,
                                          curves[c].file, problem.measurements()[0].qMin,
                                          problem.measurements()[0].qMax, problem.window(0).size(),
                                          curves[c].data.q.size());
                // Holds pointers to the problem and the summary, not copies. Both `curves` and
                // `results` must therefore outlive the JSON written from it in runSeriesFit.
                result.report = std::make_unique<FitReport>(
                    FitReport{&problem, &result.summary, options.function, curves[c].file,
                              side.resolution, {}, {}, {result.setup}});
            }
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// The model every curve is fitted with, from --model or --sample. A sample chooses the
// function and adds its block's globals to `options`. False after the message (exit 2).
bool seriesModel(FitOptions* options, const fit::FitFunction** function, CurveModel* model,
                 std::ostream& err) {
    std::string why;
    if (options->sampleFile.empty()) {
        // Without a sample, the function already looked up by runSeriesFit is used and the options
        // stay unchanged.
        std::vector<double> coefficients;
        ModelHostSide modelSide;
        if (!readModelFile(options->modelFile, &coefficients, &modelSide, &why)) {
            err << "tessan-host fit: " << why << '\n';
            return false;
        }
        *model = modelFileCurves(*options, *function, std::move(coefficients), modelSide);
        return true;
    }
    auto compiled = std::make_shared<sample::CompiledSample>();
    if (!loadSample(options->sampleFile, options->probe, compiled.get(), err, &why)) {
        err << "tessan-host fit: " << why << '\n';
        return false;
    }
    // Tested before the function comparison, so a magnetic sample gets this reason even when the
    // user named another function.
    if (compiled->function() == "Tessan_bmagAll") {
        err << "tessan-host fit: " << options->sampleFile
            << " is magnetic: a series fits single curves; Tessan_bmagAll fits spin pairs\n";
        return false;
    }
    // An explicitly named function must match the sample's choice; a default one is silently
    // replaced below.
    if (options->functionGiven && options->function != compiled->function()) {
        err << "tessan-host fit: " << options->sampleFile << ": the sample's media choose "
            << compiled->function() << ", not " << options->function << "; leave the function out\n";
        return false;
    }
    // Changes options->globals, so it has to run before runSeriesFit hands the globals to the
    // host.
    if (!addSampleGlobals(compiled->globals(), &options->globals, &why)) {
        reportMisuse(err, "fit", why);
        return false;
    }
    // Later steps look up the plug-in's entry point and label the report and plot by
    // options->function, so the name must change along with the function pointer.
    options->function = compiled->function();
    *function = fit::findFitFunction(options->function, &why);
    *model = sampleCurves(*options, *function, std::move(compiled));
    return true;
}

}  // namespace

int runSeriesFit(const FitOptions& given, std::ostream& out, std::ostream& err) {
    // `s` and the curve model both refer into this copy, so it must stay in place for the whole
    // run.
    FitOptions options = given;  // a sample sets the function and its globals
    const SeriesOptions& s = options.series;
    // Covers only the --set values; those a sample brings are compared with them later, in
    // addSampleGlobals.
    std::string why = globalsProblem(options.globals);
    if (why.empty())
        why = probeWithoutSample(options.probe, options.sampleFile, instrumentGiven(options.instrument));
    if (!why.empty()) return reportMisuse(err, "fit", why);
    // readSeries indexes the values by file number, so the counts have to agree before it runs.
    if (s.valuesGiven && !checkSeriesValueCount("--series-values", s.values.size(), s.files.size(), &why))
        return reportMisuse(err, "fit", why);
    // Inputs and outputs are checked together before any work, so that a conflict is reported
    // before time is spent on fitting.
    RunFiles files;
    files.input("--model", options.modelFile);
    files.input("--sample", options.sampleFile);
    for (const std::string& file : s.files) files.input("--series", file);
    files.input("--plugin", options.pluginPath);
    files.output("-o", options.outputFile);
    files.output("--report", options.reportFile);
    files.output("--plot", options.plotFile);
    if (!checkRunFiles(files, &why)) return reportMisuse(err, "fit", why);
    // With --sample this is a first lookup only; seriesModel replaces the result.
    const fit::FitFunction* function = fit::findFitFunction(options.function, &why);
    if (function == nullptr) return reportMisuse(err, "fit", why);

    CurveModel model;
    if (!seriesModel(&options, &function, &model, err)) return kExitUsage;
    const std::string& modelSource = options.sampleFile.empty() ? options.modelFile : options.sampleFile;
    if (!checkSeriesModel(model, modelSource, s.shared, &why)) {
        err << "tessan-host fit: " << why << '\n';
        return kExitUsage;
    }
    std::vector<SeriesCurve> curves;
    if (!readSeries(options, model, &curves, err, &why)) return reportMisuse(err, "fit", why);
    for (const SeriesCurve& curve : curves) {
        // With --strict the first unusable file ends the run before any fitting. Otherwise each is
        // warned about here and later becomes a "bad input" row.
        if (curve.problem) continue;
        err << (s.strict ? "tessan-host fit: " : "warning: ") << curve.error << '\n';
        if (s.strict) return kExitUsage;
    }

    standin::Host host;
    // Includes the sample's block globals, which seriesModel appended.
    for (const GlobalSetting& global : options.globals) host.setGlobal(global.first, global.second);
    std::unique_ptr<standin::Plugin> plugin = loadPlugin(host, options.pluginPath, &why);
    if (!plugin) {
        err << "tessan-host fit: " << why << '\n';
        return kExitUsage;
    }
    const int index = plugin->declarations().indexOf(options.function);
    // The index is tested first, so entryPoint is not asked for a negative one. A function can be
    // declared and still have no entry point.
    if (index < 0 || plugin->entryPoint(index) == nullptr) {
        err << "tessan-host fit: " << options.function << " is not available in this plug-in\n";
        return kExitUsage;
    }

    // usable[u] is the series position of problems[u]. If the middle one of three files is bad,
    // usable is {0, 2} and problems[1] is the third file's.
    std::vector<size_t> usable;  // curves with a problem
    std::vector<const fit::Problem*> problems;
    for (size_t c = 0; c < curves.size(); ++c) {
        if (!curves[c].problem) continue;
        usable.push_back(c);
        problems.push_back(curves[c].problem.get());
    }
    // Sized once, with an entry for every file, because the reports will point into its elements.
    std::vector<CurveResult> results(curves.size());
    fit::Summary joint;
    const bool isJoint = !s.shared.empty();
    {
        // Lives only for this block, so the interrupt request covers the fits and is gone before
        // tabulating and writing.
        InterruptRequest interrupt;
        // Both tests are needed: `err` may be another stream while descriptor 2 is a terminal, and
        // then no control sequences should reach it.
        const bool terminal = &err == &std::cerr && isatty(STDERR_FILENO) != 0;
        if (isJoint) {
            ProgressPrinter printer(err, terminal, interrupt);
            joint = fitJointly(options, *plugin, usable, problems,
                               [&printer](const fit::Progress& p) { return printer(p); }, &results);
            printer.finish();
        } else {
            CurveCounter counter(err, terminal, problems.size());
            fitSeparately(options, *plugin, usable, problems, interrupt, counter, &results);
            counter.finish();
            if (interrupt.raised())
                err << "interrupted: writing the curves fitted so far, the others marked not fitted\n";
        }
    }
    SeriesTable table = tabulate(options, *function, *plugin, curves, usable, &results);
    // Bad input and unfitted rows count against this too, since it looks at every row and not just
    // at the fits.
    const bool allConverged = std::all_of(table.rows.begin(), table.rows.end(),
                                          [](const SeriesRow& row) { return row.status == "converged"; });

    std::vector<OutputFile> outputs;
    const std::string csv = seriesCsv(table);
    if (!options.outputFile.empty()) outputs.push_back({options.outputFile, csv});
    if (!options.reportFile.empty()) {
        SeriesReport report;
        report.table = &table;
        report.start = isJoint ? "joint" : s.independent ? "independent" : "warm start";
        // One entry per file, null where there is no report, so that fits stay aligned with the
        // table's rows.
        for (const CurveResult& result : results) report.fits.push_back(result.report.get());
        // Left null when no file was usable, because the joint summary then describes no fit. The
        // closing message uses the same condition.
        report.joint = isJoint && !problems.empty() ? &joint : nullptr;
        outputs.push_back({options.reportFile, seriesReportJson(report)});
    }
    if (!options.plotFile.empty()) {
        const Figure figure = seriesFigure(
            table, options.function + " fits of a series of " + std::to_string(curves.size()) + " curves");
        for (const std::string& warning : figureWarnings(figure))
            err << "warning: --plot " << options.plotFile << ": " << warning << '\n';
        std::string picture;
        // The picture is rendered before any file is written, so a failure here leaves no table or
        // report from this run.
        if (!renderFigureInModule(figure, *plotFormatFor(options.plotFile), &picture, &why)) {
            err << "tessan-host fit: --plot " << options.plotFile << ": " << why << '\n';
            return kExitNotWritten;
        }
        outputs.push_back({options.plotFile, std::move(picture)});
    }
    // The result is kept rather than acted on at once, so that the table on `out` and the closing
    // count still appear when a file cannot be written.
    const bool written = writeOutputFiles(outputs, &why);
    if (options.outputFile.empty()) out << csv;
    size_t converged = 0;
    for (const SeriesRow& row : table.rows) converged += row.status == "converged";
    err << "series: " << converged << " of " << table.rows.size() << " curves converged";
    if (isJoint && !problems.empty())
        err << "; the joint fit " << fit::stopReasonText(joint.stop) << ", chi^2/point "
            << joint.chi2PerPoint();
    err << '\n';
    if (!written) {
        err << "tessan-host fit: " << why << '\n';
        return kExitNotWritten;
    }
    // A write failure takes precedence above. Otherwise 9 converged rows of 10 return
    // kExitStoppedEarly, even if the tenth was only a bad file.
    return allConverged ? kExitSuccess : kExitStoppedEarly;
}

}  // namespace tessan::cli
