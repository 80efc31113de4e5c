#include "cli/commands/series_fit.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>

#include "cli/commands/exit_codes.h"
#include "cli/commands/fit_progress.h"
#include "cli/commands/least_squares.h"
#include "cli/commands/misuse.h"
#include "cli/formats/curve_setup.h"
#include "cli/formats/fit_report.h"
#include "cli/formats/model_file.h"
#include "cli/formats/series_report.h"
#include "cli/formats/series_table.h"
#include "cli/formats/series_values.h"
#include "cli/formats/text_file.h"
#include "cli/model/global_setting.h"
#include "cli/model/plugin_location.h"
#include "cli/output/output_files.h"
#include "cli/plots/figure_renderer.h"
#include "cli/plots/series_plot.h"
#include "fit/evaluation/evaluator.h"
#include "fit/methods/joint_series.h"
#include "fit/methods/series_fit.h"

namespace tessan::cli {

namespace {

constexpr const char* kBadInput = "bad input";
constexpr const char* kNotFitted = "not fitted";

// One file of the series, as read.
struct SeriesCurve {
    std::string file;
    HeaderValue value;  // NaN when the series has no values
    MeasuredData data;
    std::unique_ptr<fit::Problem> problem;  // null: the file could not be used
    std::string error;
};

// The curves' model from --model: its coefficient wave, the command line's host side
// over the model file's, the Q window and --vary.
CurveModel modelFileCurves(const FitOptions& options, const fit::FitFunction* function,
                           std::vector<double> coefficients, ModelHostSide modelSide) {
    return [&options, function, coefficients = std::move(coefficients), modelSide](
               const MeasuredData& data, const std::string& source, fit::Problem* problem,
               std::string* error) {
        ModelHostSide commandLine;
        commandLine.qOffset = options.qOffset;
        commandLine.dQ = options.dq;
        commandLine.dQPercent = options.dqPercent;
        if (!options.resolution.empty())
            commandLine.resolution =
                options.resolution == "sigma" ? fit::Resolution::Sigma : fit::Resolution::Fwhm;
        fit::Measurement m;
        m.function = function;
        m.coefficients = coefficients;
        m.hostSide = mergedHostSide(modelSide, commandLine);
        m.q = data.q;
        m.r = data.r;
        m.dr = data.dr;
        m.dq = data.dq;
        m.lines = data.lines;
        m.source = source;
        m.modelSource = options.modelFile;
        if (std::optional<double> qMin = options.qMin ? options.qMin : modelSide.qMin) m.qMin = *qMin;
        if (std::optional<double> qMax = options.qMax ? options.qMax : modelSide.qMax) m.qMax = *qMax;
        m.unweighted = options.unweighted;
        if (m.dr.empty() && !options.unweighted) {
            *error = source + " has no dR column; fit it with --unweighted (every dR taken as 1) "
                              "if you must";
            return false;
        }
        if (!problem->addMeasurement(std::move(m), error)) return false;
        for (const SeriesOptions::SetValue& set : options.series.setValues) {
            if (!problem->setValue(set.name, set.value, error)) {
                *error = set.origin + *error;
                return false;
            }
        }
        const std::vector<std::string>& origins = options.series.variedOrigins;
        for (size_t k = 0; k < options.varied.size(); ++k) {
            const VariedBound& bound = options.varied[k];
            if (!problem->vary(bound.name, bound.lower, bound.upper, error)) {
                *error = (k < origins.size() ? origins[k] : "--vary ") + *error;
                return false;
            }
        }
        return problem->validate(error);
    };
}

// A curve of the model at 1 000 Q, for checking --vary and --shared against the model
// before any file is read: what fails here fails for every file.
MeasuredData probeData() {
    MeasuredData data;
    for (int i = 0; i < 1000; ++i) {
        data.q.push_back(0.005 + 0.0003 * i);
        data.r.push_back(1.0);
        data.dr.push_back(1.0);
    }
    return data;
}

// Reads every file and finds its series value; a file that fails is marked. Returns
// false only for what is wrong whatever the files (a pattern that does not compile).
bool readSeries(const FitOptions& options, const CurveModel& model, std::vector<SeriesCurve>* curves,
                std::ostream& err, std::string* error) {
    const SeriesOptions& s = options.series;
    std::unique_ptr<SeriesNamePattern> pattern;
    if (!s.regex.empty() && !(pattern = SeriesNamePattern::compile("--series-regex", s.regex, error)))
        return false;
    std::optional<ResolutionKind> columns;
    if (!options.resolution.empty())
        columns = options.resolution == "sigma" ? ResolutionKind::Sigma : ResolutionKind::Fwhm;
    for (size_t c = 0; c < s.files.size(); ++c) {
        SeriesCurve curve;
        curve.file = s.files[c];
        curve.value.value = s.valuesGiven ? s.values[c] : std::nan("");
        std::string text;
        bool ok = true;
        if (pattern) ok = pattern->valueOf(curve.file, &curve.value.value, &curve.error);
        ok = ok && readTextFile(curve.file, &text, &curve.error) &&
             parseDataText(text, curve.file, detectDataFormat(curve.file, text), columns,
                           &curve.data, &curve.error);
        if (ok && !s.key.empty())
            ok = orsoHeaderValue(text, curve.file, "--series-key", s.key, &curve.value, &curve.error);
        if (ok) {
            if (std::string warning = leftOutWarning(curve.data, curve.file); !warning.empty())
                err << "warning: " << warning << '\n';
            curve.problem = std::make_unique<fit::Problem>();
            if (!model(curve.data, curve.file, curve.problem.get(), &curve.error)) curve.problem.reset();
        }
        curves->push_back(std::move(curve));
    }
    std::vector<HeaderValue> values;
    for (const SeriesCurve& curve : *curves) values.push_back(curve.value);
    relativeToFirstTimestamp(&values);
    for (size_t c = 0; c < curves->size(); ++c) (*curves)[c].value = values[c];
    return true;
}

std::string pluginMessage(const standin::Plugin& plugin, int code) {
    return "code " + std::to_string(code) + ": " + plugin.declarations().messageFor(code);
}

// What each fitted curve leaves: its summary, and the report built on it.
struct CurveResult {
    fit::Summary summary;
    bool fitted = false;
    CurveSetup setup;
    std::unique_ptr<FitReport> report;
};

std::string statusOf(const fit::Summary& summary) { return fit::stopReasonText(summary.stop); }

// The message of a fit that did not converge, with the plug-in's words for its code.
std::string messageOf(const fit::Summary& summary, const standin::Plugin& plugin) {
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
        ++done_;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        if (!terminal_ || seconds < 1.0 || seconds - shown_ < 0.1) return;
        shown_ = seconds;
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

fit::Summary failedStart(const std::string& why) {
    fit::Summary summary;
    summary.method = "lm";
    summary.stop = fit::StopReason::Failed;
    summary.message = why;
    return summary;
}

}  // namespace

int runSeriesFit(const FitOptions& options, std::ostream& out, std::ostream& err) {
    const SeriesOptions& s = options.series;
    std::string why = globalsProblem(options.globals);
    if (!why.empty()) return reportMisuse(err, "fit", why);
    if (s.valuesGiven && !checkSeriesValueCount("--series-values", s.values.size(), s.files.size(), &why))
        return reportMisuse(err, "fit", why);
    RunFiles files;
    files.input("--model", options.modelFile);
    for (const std::string& file : s.files) files.input("--series", file);
    files.input("--plugin", options.pluginPath);
    files.output("-o", options.outputFile);
    files.output("--report", options.reportFile);
    files.output("--plot", options.plotFile);
    if (!checkRunFiles(files, &why)) return reportMisuse(err, "fit", why);
    const fit::FitFunction* function = fit::findFitFunction(options.function, &why);
    if (function == nullptr) return reportMisuse(err, "fit", why);

    std::vector<double> coefficients;
    ModelHostSide modelSide;
    if (!readModelFile(options.modelFile, &coefficients, &modelSide, &why)) {
        err << "tessan-host fit: " << why << '\n';
        return kExitUsage;
    }
    const CurveModel model = modelFileCurves(options, function, coefficients, modelSide);
    {
        fit::Problem probe;
        if (!model(probeData(), options.modelFile, &probe, &why) ||
            !fit::checkSharedNames(probe, s.shared, &why)) {
            err << "tessan-host fit: " << why << '\n';
            return kExitUsage;
        }
    }
    std::vector<SeriesCurve> curves;
    if (!readSeries(options, model, &curves, err, &why)) return reportMisuse(err, "fit", why);
    for (const SeriesCurve& curve : curves) {
        if (curve.problem) continue;
        err << (s.strict ? "tessan-host fit: " : "warning: ") << curve.error << '\n';
        if (s.strict) return kExitUsage;
    }

    standin::Host host;
    for (const GlobalSetting& global : options.globals) host.setGlobal(global.first, global.second);
    std::unique_ptr<standin::Plugin> plugin = loadPlugin(host, options.pluginPath, &why);
    if (!plugin) {
        err << "tessan-host fit: " << why << '\n';
        return kExitUsage;
    }
    const int index = plugin->declarations().indexOf(options.function);
    if (index < 0 || plugin->entryPoint(index) == nullptr) {
        err << "tessan-host fit: " << options.function << " is not available in this plug-in\n";
        return kExitUsage;
    }

    std::vector<size_t> usable;  // curves with a problem
    std::vector<const fit::Problem*> problems;
    for (size_t c = 0; c < curves.size(); ++c) {
        if (!curves[c].problem) continue;
        usable.push_back(c);
        problems.push_back(curves[c].problem.get());
    }
    std::vector<CurveResult> results(curves.size());
    fit::Summary joint;
    const bool isJoint = !s.shared.empty();
    const int threads = static_cast<int>(options.threads.value_or(0));
    {
        InterruptRequest interrupt;
        const bool terminal = &err == &std::cerr && isatty(STDERR_FILENO) != 0;
        ProgressPrinter printer(err, terminal, interrupt);
        std::atomic<bool> stop{false};
        const fit::ProgressCallback progress = [&interrupt, &stop](const fit::Progress&) {
            if (!interrupt.raised()) return true;
            stop = true;
            return false;
        };
        CurveCounter counter(err, terminal, problems.size());
        if (isJoint) {
            std::vector<std::unique_ptr<fit::Evaluator>> evaluators;
            std::vector<const fit::Evaluator*> jointCurves;
            std::vector<size_t> jointIndex;
            for (size_t u = 0; u < usable.size(); ++u) {
                auto evaluator = std::make_unique<fit::Evaluator>(*plugin, *problems[u], 1);
                int code = 0;
                if (!fit::checkStart(*evaluator, &why, &code)) {
                    results[usable[u]].summary = failedStart(code ? pluginMessage(*plugin, code) : why);
                    results[usable[u]].fitted = true;
                    continue;
                }
                jointIndex.push_back(usable[u]);
                jointCurves.push_back(evaluator.get());
                evaluators.push_back(std::move(evaluator));
            }
            if (!jointCurves.empty()) {
                fit::JointSeriesOptions jointOptions;
                jointOptions.maxEvaluations =
                    options.maxEvaluations.value_or(100000) * int64_t(jointCurves.size());
                jointOptions.threads = threads;
                jointOptions.progress = [&printer](const fit::Progress& p) { return printer(p); };
                fit::JointSeriesFit fitted = fit::fitJointSeries(jointCurves, s.shared, jointOptions);
                joint = fitted.summary;
                printer.finish();
                for (size_t j = 0; j < jointIndex.size(); ++j) {
                    results[jointIndex[j]].summary = std::move(fitted.curves[j]);
                    results[jointIndex[j]].fitted = true;
                }
            }
        } else {
            const fit::SeriesMethod method = [&](const fit::Evaluator& evaluator,
                                                 const std::vector<double>& start) {
                std::string startError;
                int code = 0;
                if (start.empty() && !fit::checkStart(evaluator, &startError, &code))
                    return failedStart(code ? pluginMessage(*plugin, code) : startError);
                return fitLeastSquares(options, evaluator, progress, start);
            };
            fit::SeriesFitOptions seriesOptions;
            seriesOptions.start = s.independent ? fit::SeriesStart::Independent : fit::SeriesStart::WarmStart;
            seriesOptions.threads = threads;
            seriesOptions.strict = s.strict;
            seriesOptions.stop = &stop;
            seriesOptions.finished = [&counter](size_t, const fit::Summary&) { counter.add(); };
            std::vector<fit::SeriesCurveFit> fits = fit::fitSeries(*plugin, problems, method, seriesOptions);
            counter.finish();
            for (size_t u = 0; u < usable.size(); ++u) {
                results[usable[u]].summary = std::move(fits[u].summary);
                results[usable[u]].fitted = fits[u].fitted;
            }
        }
    }

    SeriesTable table;
    table.valueName = !s.key.empty() ? s.key : (s.valuesGiven || !s.regex.empty()) ? "series value" : "curve";
    table.shared = s.shared;
    const fit::Problem* first = problems.empty() ? nullptr : problems[0];
    if (first != nullptr) {
        for (size_t k : first->variedIndices()) {
            table.names.push_back(first->parameters()[k].name);
            table.units.push_back(first->parameters()[k].unit);
        }
    }
    // The unit of the values read, when they agree.
    bool timestamps = false;
    std::string unit;
    for (size_t u = 0; u < usable.size(); ++u) {
        const HeaderValue& value = curves[usable[u]].value;
        timestamps = timestamps || value.timestamp;
        if (u == 0) unit = value.unit;
        else if (unit != value.unit) unit.clear();
    }
    table.valueUnit = timestamps ? "s" : unit;
    bool allConverged = true;
    for (size_t c = 0; c < curves.size(); ++c) {
        SeriesRow row;
        row.file = curves[c].file;
        row.seriesValue = curves[c].value.value;
        CurveResult& result = results[c];
        if (!curves[c].problem) {
            row.status = kBadInput;
            row.message = curves[c].error;
        } else if (!result.fitted) {
            row.status = kNotFitted;
            row.message = s.strict ? "--strict: an earlier fit did not converge" : "stopped on request";
        } else {
            const fit::Summary& summary = result.summary;
            row.status = statusOf(summary);
            row.message = messageOf(summary, *plugin);
            if (fit::hasValues(summary)) {
                for (size_t k = 0; k < summary.varied.size(); ++k) {
                    row.values.push_back(summary.values[summary.varied[k]]);
                    row.sigmas.push_back(summary.atBound[k] ? NAN : summary.sigma[k]);
                }
                row.chi2PerPoint = summary.chi2PerPoint();
                const fit::Problem& problem = *curves[c].problem;
                std::vector<double> fitted = problem.measurements()[0].coefficients;
                fit::HostSide side = problem.measurements()[0].hostSide;
                problem.apply(summary.values.data(), 0, fitted.data(), &side);
                result.setup = curveSetup(options.function, function->smears, side, curves[c].data,
                                          curves[c].file, problem.measurements()[0].qMin,
                                          problem.measurements()[0].qMax, problem.window(0).size(),
                                          curves[c].data.q.size());
                result.report = std::make_unique<FitReport>(
                    FitReport{&problem, &result.summary, options.function, curves[c].file,
                              side.resolution, {}, {}, {result.setup}});
            }
        }
        allConverged = allConverged && row.status == "converged";
        table.rows.push_back(std::move(row));
    }

    std::vector<OutputFile> outputs;
    const std::string csv = seriesCsv(table);
    if (!options.outputFile.empty()) outputs.push_back({options.outputFile, csv});
    if (!options.reportFile.empty()) {
        SeriesReport report;
        report.table = &table;
        report.start = isJoint ? "joint" : s.independent ? "independent" : "warm start";
        for (const CurveResult& result : results) report.fits.push_back(result.report.get());
        report.joint = isJoint && !problems.empty() ? &joint : nullptr;
        outputs.push_back({options.reportFile, seriesReportJson(report)});
    }
    if (!options.plotFile.empty()) {
        const Figure figure = seriesFigure(
            table, options.function + " fits of a series of " + std::to_string(curves.size()) + " curves");
        for (const std::string& warning : figureWarnings(figure))
            err << "warning: --plot " << options.plotFile << ": " << warning << '\n';
        std::string picture;
        if (!renderFigure(figure, *plotFormatFor(options.plotFile), &picture, &why)) {
            err << "tessan-host fit: --plot " << options.plotFile << ": " << why << '\n';
            return kExitNotWritten;
        }
        outputs.push_back({options.plotFile, std::move(picture)});
    }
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
    return allConverged ? kExitSuccess : kExitStoppedEarly;
}

}  // namespace tessan::cli
