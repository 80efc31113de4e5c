/*
 * Carries one fit from its options to its files: flags or a problem file become a description, the
 * description a problem, and the problem is fitted, evaluated at the optimum, reported and drawn.
 * File names, problem, method options, plug-in and starting point are checked in that order before
 * the fit begins. Measurements and their fitted counterparts share the index m throughout; curves
 * are numbered apart, since a spin pair has two and a mixture's later component none. Output files
 * are gathered in a list and written together at the end, just before the text report is printed.
 */
#include "cli/commands/problem_fit.h"
#include "cli/commands/sample_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands/described_fit.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/fit_command.h"
#include "cli/commands/fit_priors.h"
#include "cli/commands/fit_progress.h"
#include "cli/commands/least_squares.h"
#include "formats/fit_description.h"
#include "formats/fit_report.h"
#include "formats/igor_text.h"
#include "formats/instrument_setup.h"
#include "formats/model_file.h"
#include "formats/posterior_csv.h"
#include "formats/table_writer.h"
#include "cli/model/plugin_location.h"
#include "cli/model/reflect_functions.h"
#include "cli/model/reflect_result.h"
#include "sample/profile/sld_profile.h"
#include "cli/output/output_files.h"
#include "cli/plots/corefinement_plot.h"
#include "cli/plots/corner_plot.h"
#include "cli/modules/plot_module.h"
#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/mixture_model.h"
#include "fit/evaluation/instrument_call.h"
#include "fit/evaluation/model_call.h"
#include "fit/methods/posterior_sampling.h"
#include "fit/results/log_objective.h"
#include "fit/results/profile_band.h"
#include "fit/results/spin_asymmetry.h"

namespace tessan::cli {

namespace {

// Posterior draws whose SLD profiles make the band.
constexpr size_t kProfileDraws = 200;

// Returns the usage status so that a refusal is a single return statement in the caller.
int inputError(std::ostream& err, const std::string& why) {
    err << "tessan-host fit: " << why << '\n';
    return kExitUsage;
}

// The size of the code picks the exit status: 10000 and above count as bad usage, smaller ones as
// a failed function. Thus 9999 gives kExitFunctionFailed and 10000 gives kExitUsage.
int pluginError(std::ostream& err, const standin::Plugin& plugin, const std::string& what, int code) {
    err << "tessan-host fit: " << what << ": code " << code << ": " << plugin.declarations().messageFor(code)
        << '\n';
    return code >= 10000 ? kExitUsage : kExitFunctionFailed;
}

// The single measurement of the flags as a description, so that both build one problem.
FitDescription describeFlags(const FitOptions& o) {
    FitDescription d;
    d.source = "the command line";
    d.function = o.function;
    d.modelFile = o.modelFile;
    // A sample in place of the model file, seen as the probe options say.
    d.sampleFile = o.sampleFile;
    d.probe = o.probe.probe;
    d.energy = o.probe.energy;
    d.wavelength = o.probe.wavelength;
    d.globals = o.globals;
    // The measurement gets neither label nor mixture, so the output paths are later used as typed.
    DescribedMeasurement m;
    m.dataFile = o.dataFile;
    m.qMin = o.qMin;
    m.qMax = o.qMax;
    m.qOffset = o.qOffset;
    m.dq = o.dq;
    m.dqPercent = o.dqPercent;
    // An empty setting keeps the measurement's default; otherwise "sigma" is the one word that
    // does not mean FWHM.
    if (!o.resolution.empty())
        m.resolution = o.resolution == "sigma" ? ResolutionKind::Sigma : ResolutionKind::Fwhm;
    m.unweighted = o.unweighted;
    m.instrument = o.instrument;
    m.logObjective = o.objective == "log";
    d.measurements.push_back(m);
    for (const VariedBound& b : o.varied) {
        DescribedParameter p;
        p.name = b.name;
        p.varied = true;
        p.lower = b.lower;
        p.upper = b.upper;
        d.parameters.push_back(p);
    }
    return d;
}

// "fit.txt" for label "h2o" -> "fit.h2o.txt"; unchanged without a label.
std::string labelled(const std::string& path, const std::string& label) {
    // An empty path stays empty, so an option that was not given does not turn into a file name.
    // The label goes before the last extension and calls can be chained: "fit.txt" with "up" and
    // then "h2o" gives "fit.up.h2o.txt".
    if (label.empty() || path.empty()) return path;
    const std::filesystem::path p(path);
    return (p.parent_path() / (p.stem().string() + "." + label + p.extension().string())).string();
}

// The points of one curve inside the window, as measured.
MeasuredData windowed(const MeasuredData& data, const std::vector<size_t>& window, bool unweighted) {
    // Optional columns are copied only when the data has them, so an empty vector goes on meaning
    // "not measured". An unweighted measurement loses its dr here as well, and later code then
    // treats it as data without errors.
    MeasuredData w;
    w.format = data.format;
    for (size_t i : window) {
        w.q.push_back(data.q[i]);
        w.r.push_back(data.r[i]);
        if (!data.dr.empty() && !unweighted) w.dr.push_back(data.dr[i]);
        if (!data.dq.empty()) w.dq.push_back(data.dq[i]);
        if (!data.theta.empty()) w.theta.push_back(data.theta[i]);
        if (!data.dtheta.empty()) w.dtheta.push_back(data.dtheta[i]);
        // Points without a recorded line get 0, which keeps this vector as long as the others.
        w.lines.push_back(i < data.lines.size() ? data.lines[i] : 0);
    }
    return w;
}

// One measured curve with the fitted model at its points.
struct FittedCurve {
    std::string label;  // dataset label
    std::string source;
    MeasuredData data;  // inside the window
    std::vector<double> model;
};

// A measurement at the fit's values: its film, host side and curves.
struct FittedMeasurement {
    std::vector<double> coefficients;
    fit::HostSide side;
    // Empty for a mixture's later components, whose share is in the first one's curve.
    std::vector<FittedCurve> curves;  // one, or up and down
};

// Fills `out` with one entry per measurement, in the problem's order, so that callers can index
// both by m. The first non-zero plug-in code is returned at once, and `out` then holds just the
// measurements before it.
int fittedMeasurements(const DescribedFit& f, const std::vector<double>& values,
                       const standin::Plugin& plugin, std::vector<FittedMeasurement>* out) {
    for (size_t m = 0; m < f.problem.measurements().size(); ++m) {
        const fit::Measurement& measurement = f.problem.measurements()[m];
        FittedMeasurement fm;
        // The fitted values are applied to copies; the problem keeps its starting coefficients and
        // host side.
        fm.coefficients = measurement.coefficients;
        fm.side = measurement.hostSide;
        f.problem.apply(values.data(), m, fm.coefficients.data(), &fm.side);
        // A mixed area's later components add to the first one's curve.
        if (f.problem.joinsPrevious(m)) {
            // The entry is kept although it has no curve: its coefficients go into a model file
            // and a profile, and leaving it out would shift the later indices.
            out->push_back(std::move(fm));
            continue;
        }
        // A mixture's curve belongs to the whole area, so the area's label is preferred to that of
        // its first component.
        const std::string& label = measurement.mixtureLabel.empty() ? measurement.label : measurement.mixtureLabel;
        FittedCurve up{label, measurement.source, windowed(f.data[m], f.problem.window(m), measurement.unweighted), {}};
        int code = 0;
        // The spin pair is tested first, then angle data; what remains is plain Q data. Each case
        // has its own way of calling the plug-in, and all report through `code`.
        if (measurement.function->spinPair) {
            FittedCurve down{measurement.label, measurement.spinDown.source,
                             windowed(f.spinDown[m], f.problem.spinDownWindow(m), measurement.unweighted), {}};
            // A label "d2o" gives "d2o.up" and "d2o.down", no label just "up" and "down". The
            // table names further down rely on the spin being the part after the last dot.
            const std::string prefix = measurement.label.empty() ? "" : measurement.label + ".";
            up.label = prefix + "up";
            down.label = prefix + "down";
            // One call yields both models, each at its own curve's Q points, which need not agree.
            code = fit::computeSpinPair(plugin, *measurement.function, fm.coefficients, up.data.q, up.data.dq,
                                        down.data.q, down.data.dq, fm.side, &up.model, &down.model);
            fm.curves = {std::move(up), std::move(down)};
        } else if (measurement.instrument.angleSpace()) {
            code = fit::computeInstrumentModel(plugin, *measurement.function, fm.coefficients, up.data.theta,
                                               up.data.dtheta, measurement.instrument, fm.side, &up.model);
            fm.curves = {std::move(up)};
        } else {
            // Takes the whole problem and all values, not this film's coefficients alone, because
            // the curve of a mixed area also needs the components that follow.
            code = fit::computeMeasurementModel(plugin, f.problem, values, m, up.data.q, up.data.dq, &up.model);
            fm.curves = {std::move(up)};
        }
        if (code != 0) return code;
        out->push_back(std::move(fm));
    }
    return 0;
}

// A curve drawn against the measured 2θ (degrees) in place of Q.
CurvePanel againstTwoTheta(CurvePanel curve, const std::vector<double>& theta) {
    // Works on its own copy. The angles must be those of the curve's points, one each: a theta of
    // 0.5 is drawn at 1.0.
    curve.q.clear();
    for (double t : theta) curve.q.push_back(2 * t);
    curve.xLabel = "2θ (°)";
    return curve;
}

// The report keeps pointers into both members, so the object must live until the report has been
// formatted.
struct Sampled {
    fit::PosteriorSampling sampling;
    fit::EnsembleOptions options;
};

}  // namespace

// Returns kExitUsage for refused input, kExitFunctionFailed when the plug-in, the sampler or a
// plot fails, kExitNotWritten when a file could not be written, kExitStoppedEarly for a usable but
// unfinished fit, and kExitSuccess otherwise. The caller's `watch` is handed to FitWatch, which
// decides who sees the progress.
int runProblemFit(const FitOptions& options, std::ostream& out, std::ostream& err,
                  const fit::ProgressCallback& watch) {
    FitDescription description;
    std::string error;
    if (!options.problemFile.empty()) {
        if (!readFitDescription(options.problemFile, &description, &error)) return inputError(err, error);
        // Globals from the command line go after those of the file, and the host is given them in
        // this order, so the command line's are set last.
        description.globals.insert(description.globals.end(), options.globals.begin(), options.globals.end());
    } else {
        description = describeFlags(options);
    }
    const bool mcmc = options.method == "mcmc";
    if (std::string why = globalsProblem(description.globals); !why.empty()) return inputError(err, why);

    // The files of a run; checked again once a sample has chosen its function.
    // A mixed area's components are measurements of their own for --save-model.
    size_t parts = 0;
    // A plain measurement counts as one part, a mixture as its components. A single mixture of two
    // therefore has several parts, and needs labelled model files, but not several data sets, so
    // its table keeps the plain name.
    for (const DescribedMeasurement& m : description.measurements) parts += std::max<size_t>(1, m.mixture.size());
    const bool several = parts > 1;
    const bool severalData = description.measurements.size() > 1;
    // Captures the description by reference, so that a second call sees the function a sample has
    // chosen since the first.
    const auto checkFiles = [&]() {
        RunFiles files;
        files.input("--problem", options.problemFile);
        files.input("model", description.modelFile);
        files.input("sample", description.sampleFile);
        for (const DescribedMeasurement& m : description.measurements) {
            files.input("data", m.dataFile);
            files.input("data", m.spinDownFile);
        }
        const auto perMeasurement = [&](const char* option, const std::string& path) {
            for (const DescribedMeasurement& m : description.measurements)
                files.output(option, labelled(path, severalData ? m.label : ""));
        };
        for (const DescribedMeasurement& m : description.measurements) {
            // One model file per film: a plain measurement uses its own label, a mixture the label
            // of each component.
            if (m.mixture.empty()) files.output("--save-model", labelled(options.saveModel, several ? m.label : ""));
            for (const DescribedComponent& c : m.mixture) files.output("--save-model", labelled(options.saveModel, c.label));
        }
        // A spin pair's tables are one per curve: NAME.up.txt and NAME.down.txt.
        if (description.function == "Tessan_bmagAll") {
            // The spin goes in before the data set's label, as in "fit.up.h2o.txt"; the names
            // built for writing further down must follow the same order, or the check would cover
            // other files than those written.
            for (const char* spin : {"up", "down"}) perMeasurement("-o", labelled(options.outputFile, spin));
        } else {
            perMeasurement("-o", options.outputFile);
        }
        files.output("--report", options.reportFile);
        files.output("--plot", options.plotFile);
        files.output("--chain", options.chainFile);
        files.output("--profile-band", options.profileBandFile);
        files.output("--corner", options.cornerFile);
        return checkRunFiles(files, &error);
    };
    if (!checkFiles()) return inputError(err, error);
    // Asked before the fit, so that a missing plot module is reported now and not after a long
    // run. Runs without a picture do not need the module.
    if ((!options.plotFile.empty() || !options.cornerFile.empty()) && !plotModuleReady(&error)) {
        err << "tessan-host fit: " << error << '\n';
        return kExitFunctionFailed;
    }

    // Owns the problem and the data that the evaluator, the fitted curves and the report are built
    // from, so it must live to the end of the function.
    DescribedFit f;
    if (!buildDescribedFit(description, &f, &error)) return inputError(err, error);
    // Priors are applied before the validation, which therefore covers them too.
    if (!applyPriorOptions(options.priors, &f.problem, &error) || !f.problem.validate(&error))
        return inputError(err, error);
    for (const std::string& warning : f.warnings) err << "warning: " << warning << '\n';
    err << f.sampleWarnings;
    // The sample's globals must join the description here, because it is read again to set up the
    // host and to build the repeated block of the profiles.
    if (!f.sampleGlobals.empty()) {
        std::vector<GlobalSetting> globals = description.globals;
        if (!addSampleGlobals(f.sample->globals(), &globals, &error)) return inputError(err, error);
        description.globals = globals;
    }
    // The function decides the names of the tables, so the files are checked again when the sample
    // changes it: with Tessan_bmagAll, "fit.txt" becomes "fit.up.txt" and "fit.down.txt".
    if (f.sample && description.function != f.sample->function()) {
        description.function = f.sample->function();
        if (!checkFiles()) return inputError(err, error);
    }
    // Only angle data carries the theta values that replace Q on this axis, so a single Q
    // measurement is enough to refuse the option.
    for (const fit::Measurement& m : f.problem.measurements()) {
        if (options.plotAxis == "2theta" && !m.instrument.angleSpace())
            return inputError(err, "--plot-axis 2theta draws angle data; " + m.source + " holds Q");
    }
    const fit::Problem& problem = f.problem;
    // For `mcmc` the complaint names `lm`, the stage whose options are being checked.
    if (!checkLeastSquares(options, problem.variedIndices().size(), &error))
        return inputError(err, "--method " + (mcmc ? std::string("lm") : options.method) + ": " + error);
    if (std::string why = fit::logObjectiveProblem(problem, options.method); !why.empty())
        return inputError(err, "--method " + why);
    fit::PosteriorSamplingOptions sampling;
    sampling.ensemble.walkers = static_cast<int>(options.walkers.value_or(sampling.ensemble.walkers));
    // The counts were range-checked as they were read, so each fits its field.
    if (options.steps) sampling.ensemble.steps = static_cast<int64_t>(*options.steps);
    // Needs the final number of steps, as the default burn-in is derived from it; it must stay
    // below the line that sets them.
    sampling.ensemble.burn = options.burn ? static_cast<int64_t>(*options.burn) : fit::defaultBurn(sampling.ensemble.steps);
    sampling.ensemble.thin = static_cast<int64_t>(options.thin.value_or(1));
    sampling.ensemble.seed = options.seed.value_or(1);

    // Declared before the plug-in, so destroyed after it. The globals are set before the plug-in
    // is loaded and thus before its first evaluation.
    standin::Host host;
    for (const GlobalSetting& g : description.globals) host.setGlobal(g.first, g.second);
    std::unique_ptr<standin::Plugin> plugin = loadPlugin(host, options.pluginPath, &error);
    if (!plugin) return inputError(err, error);
    // A negative index means the plug-in does not declare the function, a null entry point that it
    // declares it without providing it. Both end in the same refusal.
    const int index = plugin->declarations().indexOf(description.function);
    if (index < 0 || plugin->entryPoint(index) == nullptr)
        return inputError(err, description.function + " is not available in this plug-in");
    fit::Evaluator evaluator(*plugin, problem, static_cast<int>(options.threads.value_or(0)));
    if (mcmc && !sampling.valid(evaluator, &error)) return inputError(err, "--method mcmc: " + error);
    int code = 0;
    // Evaluates the starting point before the long run. A non-zero code means the plug-in itself
    // failed and is shown with its message; without one the reason is in `error`.
    if (!fit::checkStart(evaluator, &error, &code)) {
        if (code != 0) return pluginError(err, *plugin, description.modelFile, code);
        return inputError(err, error);
    }

    fit::Summary summary;
    Sampled sampled;
    sampled.options = sampling.ensemble;
    // True only when the sampler ran without failing; an interrupted run counts. It guards the
    // posterior, the chain and the draws below.
    bool sampledRun = false;
    {
        // The block limits the life of the watch: unless the caller gave a callback, Ctrl-C only
        // asks for a stop within it, and the previous handler is back before the results are
        // worked out and written.
        FitWatch printer(err, watch);
        const fit::ProgressCallback& progress = printer.callback();
        summary = fitLeastSquares(options, evaluator, progress);
        fit::scaleLogUncertainties(problem, &summary);
        // The sampler starts from the optimum, so it needs a converged fit without a plug-in
        // error. Otherwise the fit's own stop reason stands and the message adds that the sampler
        // did not start.
        if (mcmc && summary.stop == fit::StopReason::Converged && summary.pluginCode == 0) {
            sampling.progress = progress;
            sampled.sampling = fit::samplePosterior(evaluator, summary, sampling);
            sampledRun = !sampled.sampling.failed;
            summary.method = "mcmc";
            // The count is read from the evaluator both stages share, while the times are added: 2
            // s of fitting and 30 s of sampling give 32 s.
            summary.evaluations = evaluator.evaluations();
            summary.seconds += sampled.sampling.run.seconds;
            if (sampled.sampling.failed) {
                summary.stop = fit::StopReason::Failed;
                summary.message = sampled.sampling.message;
            } else if (sampled.sampling.run.stop == fit::EnsembleStop::Interrupted) {
                summary.stop = fit::StopReason::Interrupted;
                summary.message = sampled.sampling.message;
            } else {
                // A completed run keeps the fit's message and appends the sampler's; a failed or
                // interrupted one has replaced it above.
                summary.message += "; " + sampled.sampling.message;
            }
        } else if (mcmc) {
            summary.method = "mcmc";
            summary.message += "; the sampler did not start";
        }
        // Ends the progress line before the warnings and errors below go to the same stream.
        printer.finish();
    }
    if (summary.pluginCode != 0) return pluginError(err, *plugin, description.function, summary.pluginCode);
    // A method that refused its options returns no values (checkLeastSquares above should
    // have caught it); nothing below may read values that are not there.
    if (summary.values.empty()) return inputError(err, "--method " + options.method + ": " + summary.message);
    // A failed sampler does not end the run here: the fit before it is still reported and written,
    // and the exit status tells of the failure at the end.
    if (mcmc && sampled.sampling.failed) err << "tessan-host fit: --method mcmc: " << sampled.sampling.message << '\n';
    // A run stopped within its burn-in kept nothing to draw: the report says so, and no
    // empty corner plot or band of no draws is written in its place.
    const bool noSamples = sampledRun && sampled.sampling.posterior.samples == 0;
    // Collects the options that get no file into one warning, joined by "and" when both were
    // given.
    std::string unwritten;
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--corner", options.cornerFile},
                                       {"--profile-band", options.profileBandFile}})
        if (noSamples && !path.empty()) unwritten += std::string(unwritten.empty() ? "" : " and ") + option + " " + path;
    if (!unwritten.empty()) err << "warning: no samples were kept, so " << unwritten << " are not written\n";

    std::vector<FittedMeasurement> fitted;
    code = fittedMeasurements(f, summary.values, *plugin, &fitted);
    if (code != 0) return pluginError(err, *plugin, description.function, code);

    // Each curve's chi^2 at the optimum, from the same residuals the fit minimised.
    std::vector<double> x;
    // The evaluator takes the varied values alone, in the order of varied(), so they are picked
    // out of the full list: for varied indices 2 and 5, x holds values 2 and 5.
    for (size_t i : evaluator.varied()) x.push_back(summary.values[i]);
    std::vector<double> residuals(evaluator.residualCount());
    evaluator.residuals(x.data(), residuals.data());
    // Holds pointers to the problem and the summary, so neither may go away before the report is
    // formatted. The fit is named after the problem file, or after the data file when it came from
    // flags.
    FitReport report{&problem, &summary, description.function,
                     options.problemFile.empty() ? description.measurements[0].dataFile : options.problemFile,
                     problem.measurements()[0].hostSide.resolution, {}, {}, {}};
    size_t curveIndex = 0;
    // For a plain measurement, a mixture of two and another plain one this becomes 0, 1, 1, 2: the
    // second component points back to its head's curve.
    std::vector<size_t> firstCurve;  // per measurement, its first curve's index in the report
    for (size_t m = 0; m < fitted.size(); ++m) {
        const fit::Measurement& measurement = problem.measurements()[m];
        // A mixed area's later components have no curve of their own: their head's.
        firstCurve.push_back(measurement.joinsPrevious ? firstCurve.back() : curveIndex);
        for (size_t k = 0; k < fitted[m].curves.size(); ++k) {
            const FittedCurve& curve = fitted[m].curves[k];
            // The first curve is the only one or spin up, the second spin down, in the order
            // fittedMeasurements stores them.
            const MeasuredData& read = k == 0 ? f.data[m] : f.spinDown[m];
            // Steps through the evaluator's data sets in parallel with the fitted curves, so both
            // must list the curves in the same order. The offset and point count cut this curve's
            // share out of the common residual vector.
            const fit::Evaluator::Dataset& d = evaluator.datasets()[curveIndex++];
            double chi2 = 0;
            for (size_t i = 0; i < d.points; ++i) chi2 += residuals[d.offset + i] * residuals[d.offset + i];
            report.datasets.push_back({d.label, curve.source, d.points, chi2});
            report.setups.push_back(curveSetup(description.function, measurement.function->smears, fitted[m].side,
                                               read, curve.source, measurement.qMin, measurement.qMax,
                                               curve.data.q.size(), read.q.size()));
            if (measurement.instrument.angleSpace())
                describeInstrument(measurement.instrument, fitted[m].side, read, curve.source,
                                   measurement.function->smears, &report.setups.back());
        }
    }
    std::vector<std::string> variedNames;
    for (size_t i : evaluator.varied()) variedNames.push_back(problem.parameters()[i].name);
    if (sampledRun) {
        report.posterior = {&sampled.sampling.posterior, &sampled.options, sampled.sampling.run.acceptanceFraction,
                            sampled.sampling.run.chain.steps};
    }

    // Profiles at the optimum on the first measurement's depths, and the band over
    // posterior draws.
    CoRefinementPlotInput plot;
    // Null unless there is a usable run; the code below tests it, or the draws taken from it,
    // before using the chain.
    const fit::EnsembleChain* chain = sampledRun ? &sampled.sampling.run.chain : nullptr;
    std::vector<fit::ChainDraw> draws;
    if (chain != nullptr) draws = fit::spreadDraws(*chain, sampling.ensemble.burn, sampling.ensemble.thin, kProfileDraws);
    std::vector<fit::ProfileBand> bands;
    std::vector<std::string> bandLabels;  // column prefixes of --profile-band
    std::vector<double> depths;
    for (size_t m = 0; m < fitted.size(); ++m) {
        const fit::Measurement& measurement = problem.measurements()[m];
        const MultilayerBlock block = blockFromGlobals(description.globals, problem.blockLayers(m));
        const SldProfile optimum = sldProfile(fitted[m].coefficients, measurement.function->layout, block);
        // The first measurement sets the depths and every profile is resampled on them, its own
        // included, so that all curves and bands share one depth column.
        if (m == 0) depths = optimum.z;
        const SldProfile profile = profileAtDepths(optimum, depths);
        // Polarised neutrons: the nuclear and the magnetic SLD, each with its band.
        const bool magnetic = !profile.msld.empty();
        const std::string& label = measurement.label;
        const std::string prefix = several ? label + " " : "";
        // Named "nuclear" when there is a magnetic profile beside it, else by the label, or "SLD"
        // without one. The prefix appears only with several parts, as in "d2o nuclear".
        ProfileCurve curve{magnetic ? prefix + "nuclear" : label.empty() ? "SLD" : label, depths, profile.sld, {}, {}};
        ProfileCurve magneticCurve{prefix + "magnetic", depths, profile.msld, {}, {}};
        if (!draws.empty()) {
            std::vector<std::vector<double>> nuclearDraws, magneticDraws;
            for (const fit::ChainDraw& draw : draws) {
                // A chain position holds only the varied parameters; allValues completes it. Each
                // draw then starts from fresh copies of the coefficients and host side, so nothing
                // carries over from the draw before.
                const std::vector<double> values = evaluator.allValues(chain->position(draw.step, draw.walker));
                std::vector<double> coefficients = measurement.coefficients;
                fit::HostSide side = measurement.hostSide;
                problem.apply(values.data(), m, coefficients.data(), &side);
                const SldProfile drawn =
                    profileAtDepths(sldProfile(coefficients, measurement.function->layout, block), depths);
                nuclearDraws.push_back(drawn.sld);
                magneticDraws.push_back(drawn.msld);
            }
            // Stores a band and its column name together, because the two lists are matched by
            // position when the file is written.
            const auto banded = [&](ProfileCurve* shown, const std::vector<std::vector<double>>& values,
                                    const std::string& column) {
                bands.push_back(fit::profileBand(depths, values));
                bandLabels.push_back(column);
                // With draws the line shown is their median, not the profile at the optimum, so
                // that it belongs to the same distribution as its 95% limits.
                shown->sld = bands.back().median;
                shown->lower95 = bands.back().lower95;
                shown->upper95 = bands.back().upper95;
            };
            const std::string column = several ? label : "";
            banded(&curve, nuclearDraws, column);
            if (magnetic) banded(&magneticCurve, magneticDraws, (several ? label + "." : "") + "magnetic");
        }
        plot.profiles.push_back(std::move(curve));
        if (magnetic) plot.profiles.push_back(std::move(magneticCurve));
        for (const FittedCurve& c : fitted[m].curves) {
            plot.curves.push_back({c.label.empty() ? c.source : c.label, c.data.q, c.data.r, c.data.dr, c.model,
                                   !c.data.dr.empty() && !measurement.unweighted &&
                                       measurement.objective == fit::Objective::ChiSquared,
                                   ""});
            // The curve is built against Q first and then converted; the check before the fit has
            // made sure that theta is there.
            if (options.plotAxis == "2theta") plot.curves.back() = againstTwoTheta(plot.curves.back(), c.data.theta);
        }
        if (measurement.function->spinPair) {
            // Relies on the pair being stored up first, then down. The model's asymmetry is passed
            // empty errors, as a computed curve has none.
            const FittedCurve& up = fitted[m].curves[0];
            const FittedCurve& down = fitted[m].curves[1];
            plot.asymmetry = AsymmetryPanel{
                fit::spinAsymmetry(up.data.q, up.data.r, up.data.dr, down.data.q, down.data.r, down.data.dr),
                fit::spinAsymmetry(up.data.q, up.model, {}, down.data.q, down.model, {})};
        }
    }

    // Covers every stop other than convergence, a failure included. The mark goes into the plot's
    // title and the model file's heading, so that an unfinished result can be told from a final
    // one.
    const bool early = summary.stop != fit::StopReason::Converged;
    const std::string mark = early ? std::string(" (") + fit::stopReasonText(summary.stop) + ": best so far)" : "";
    std::vector<OutputFile> outputs;
    if (!options.reportFile.empty()) outputs.push_back({options.reportFile, fitReportJson(report)});
    for (size_t m = 0; m < fitted.size(); ++m) {
        const fit::Measurement& measurement = problem.measurements()[m];
        const std::string label = several ? measurement.label : "";
        // Written for every measurement, mixture components included. A component takes its setup
        // from its head's curve through firstCurve, having none of its own.
        if (!options.saveModel.empty()) {
            outputs.push_back({labelled(options.saveModel, label),
                               formatModelFile(description.function + " fitted to " + measurement.source + " by " +
                                                   summary.method + mark,
                                               fitted[m].coefficients, measurement.function->layout,
                                               problem.layers(m), problem.blockLayers(m), fitted[m].side,
                                               report.setups[firstCurve[m]])});
        }
        if (!options.outputFile.empty()) {
            const bool mixed = problem.components(m) > 1;
            // The table of a mixed area carries the area's label, since its one curve is the sum
            // of the components. With a single data set no label is added.
            const std::string tableLabel =
                !severalData ? "" : mixed ? measurement.mixtureLabel : measurement.label;
            for (const FittedCurve& c : fitted[m].curves) {
                // Streamed from the fitted curve, which outlives the writing of the files
                // below.
                auto result = std::make_shared<ReflectResult>();
                result->function = findReflectFunction("TessanAll");
                result->modelName = "fitted model";
                result->q = c.data.q;
                result->curves = {{"R_model", c.model}};
                result->data = &c.data;
                result->dataName = c.source;
                // Takes the part after the last dot: "d2o.up" gives "up". Without a dot rfind
                // returns npos, which wraps to 0 when 1 is added, so "up" is kept whole.
                const std::string suffix = fitted[m].curves.size() > 1 ? c.label.substr(c.label.rfind('.') + 1) : "";
                const std::string path = labelled(labelled(options.outputFile, suffix), tableLabel);
                // The writer holds a share of the result, which thus outlives this loop; the table
                // is formatted only when the file is written.
                outputs.emplace_back(path, [result, path](std::ostream& out) {
                    writeTableFor(resultColumns(*result), result->q.size(), path, out);
                });
            }
        }
    }
    // Renders a figure in memory and queues it only on success. Its warnings are printed but do
    // not stop it; on failure the reason is left in `error` for the caller to print.
    const auto picture = [&](const std::string& path, const Figure& figure, const char* option) {
        for (const std::string& warning : figureWarnings(figure))
            err << "warning: " << option << " " << path << ": " << warning << '\n';
        std::string bytes;
        if (!renderFigureInModule(figure, *plotFormatFor(path), &bytes, &error)) return false;
        outputs.push_back({path, std::move(bytes)});
        return true;
    };
    if (!options.plotFile.empty()) {
        char chi2[64];
        // Four significant digits, so 1.23456 is shown as 1.235.
        std::snprintf(chi2, sizeof chi2, ", \u03c7\u00b2/N = %.4g", summary.chi2PerPoint());
        plot.title = description.function + " fit of " + report.dataName + chi2 + mark;
        if (!picture(options.plotFile, coRefinementFigure(plot), "--plot")) {
            err << "tessan-host fit: " << error << '\n';
            // Leaves before the queued files are written and before the report is printed, so a
            // failed plot ends the run without output files.
            return kExitFunctionFailed;
        }
    }
    // Without a usable sampler run these three files are not made. The chain is written even when
    // no samples were kept, while the band and the corner plot need some.
    if (chain != nullptr) {
        if (!options.chainFile.empty())
            outputs.push_back({options.chainFile, chainCsv(*chain, sampling.ensemble.burn, sampling.ensemble.thin, variedNames)});
        if (!options.profileBandFile.empty() && !bands.empty())
            outputs.push_back({options.profileBandFile, profileBandCsv(bandLabels, bands)});
        if (!options.cornerFile.empty() && !noSamples &&
            !picture(options.cornerFile,
                     cornerPlot(*chain, sampling.ensemble.burn, sampling.ensemble.thin, sampled.sampling.posterior,
                                variedNames),
                     "--corner")) {
            err << "tessan-host fit: " << error << '\n';
            return kExitFunctionFailed;
        }
    }
    // The fit's result still reaches standard output when a file cannot hold it.
    const bool written = writeOutputFiles(outputs, &error);
    out << fitReportText(report);
    // Being unable to write outranks the fit's own outcome in the exit status.
    if (!written) {
        err << "tessan-host fit: " << error << '\n';
        return kExitNotWritten;
    }
    // Must come before the last line: a failed fit also counts as early and would otherwise be
    // reported as merely stopped.
    if (summary.stop == fit::StopReason::Failed) return kExitFunctionFailed;
    return early ? kExitStoppedEarly : kExitSuccess;
}

}  // namespace tessan::cli
