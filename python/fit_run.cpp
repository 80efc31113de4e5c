/*
 * Runs one fit from checked settings to fitted curves. runFit releases the GIL, leases the
 * plug-in, checks options and start, minimises, samples if asked, and then has fittedCurves
 * evaluate the model at the solution. Failures inside that block are kept in a refusal text, a
 * result code, a stop reason or the interrupted flag. They become Python exceptions once the GIL
 * is held again. The stages share one evaluator and pass their results on through FitRun.
 */
#include "python/fit_run.h"

#include <pybind11/pybind11.h>

#include <stdexcept>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/instrument_call.h"
#include "fit/evaluation/mixture_model.h"
#include "fit/evaluation/model_call.h"
#include "fit/results/hessian_uncertainty.h"
#include "fit/results/log_objective.h"
#include "python/plugin_error.h"
#include "python/plugin_session.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

// The least-squares stage: de for method de, lm for lm and mcmc; then, when asked,
// sigma from the full Hessian of chi^2.
fit::Summary leastSquares(const fit::Evaluator& evaluator, const FitSettings& s) {
    // Any method not named here falls through to Levenberg-Marquardt, so a new method needs its
    // own branch both here and in usable.
    fit::Summary summary = s.method == "de"       ? fit::fitDifferentialEvolution(evaluator, s.de)
                           : s.method == "global" ? fit::fitGlobalSearch(evaluator, s.global)
                                                  : fit::fitLevenbergMarquardt(evaluator, s.lm);
    if (s.hessian) fit::addHessianUncertainties(evaluator, &summary);
    return summary;
}

// Checks the options of the stages that will run, and puts the reason in `why` when it returns
// false.
bool usable(const fit::Evaluator& evaluator, const FitSettings& s, std::string* why) {
    // The library's text must begin with "mcmc": those four letters are cut off and replaced, so
    // "mcmc samples ..." reads "method='mcmc' samples ...".
    if (std::string problem = fit::logObjectiveProblem(evaluator.problem(), s.method); !problem.empty()) {
        *why = "method='mcmc'" + problem.substr(std::string("mcmc").size());  // "mcmc samples ..."
        return false;
    }
    if (s.method == "de") return s.de.valid(evaluator, why);
    if (s.method == "global") return s.global.valid(evaluator, why);
    // Reached for lm and mcmc. Since mcmc starts with an lm fit, lm's options must hold before the
    // sampler's are looked at.
    if (!s.lm.valid(evaluator, why)) return false;
    if (s.method == "mcmc" && !s.sampling.valid(evaluator, why)) {
        *why = "method='mcmc': " + *why;
        return false;
    }
    return true;
}

// The sampler after lm, as tessan-host fit --method mcmc runs it.
void sample(const fit::Evaluator& evaluator, const FitSettings& s, FitRun* run) {
    fit::Summary& summary = run->summary;
    // Set before the early return, so the summary names mcmc even when the sampler never starts.
    summary.method = "mcmc";
    // The walkers start from the least-squares optimum, so without convergence there is nothing to
    // sample around. The lm result is kept, with a note in its message, and sampled stays false.
    if (summary.stop != fit::StopReason::Converged || summary.pluginCode != 0) {
        summary.message += "; the sampler did not start";
        return;
    }
    run->sampling = fit::samplePosterior(evaluator, summary, s.sampling);
    run->sampled = !run->sampling.failed;
    // The evaluation count is replaced by the evaluator's own, while the time is added up: 2 s of
    // lm and 30 s of sampling give 32 s.
    summary.evaluations = evaluator.evaluations();
    summary.seconds += run->sampling.run.seconds;
    if (run->sampling.failed) {
        // This stop reason makes runFit skip the curves and raise RuntimeError with the sampler's
        // message.
        summary.stop = fit::StopReason::Failed;
        summary.message = run->sampling.message;
    } else if (run->sampling.run.stop == fit::EnsembleStop::Interrupted) {
        summary.stop = fit::StopReason::Interrupted;
        summary.message = run->sampling.message;
    } else {
        summary.message += "; " + run->sampling.message;
    }
}

}  // namespace

// Evaluates the residuals once for the whole problem, then goes through the measurements in order,
// computing each model curve and summing its share of the residuals into χ².
int fittedCurves(const fit::Evaluator& evaluator, const standin::Plugin& plugin, FitRun* run) {
    const fit::Problem& problem = evaluator.problem();
    const std::vector<double>& values = run->summary.values;
    std::vector<double> x;
    // The evaluator takes only the varied values, in its own order, so they are picked out of the
    // full parameter list.
    for (size_t i : evaluator.varied()) x.push_back(values[i]);
    std::vector<double> residuals(evaluator.residualCount());
    evaluator.residuals(x.data(), residuals.data());
    // Counts datasets, not measurements: a spin pair uses two and a joined component none. A spin
    // pair followed by a plain curve takes datasets 0 and 1, then 2.
    size_t dataset = 0;
    for (size_t m = 0; m < problem.measurements().size(); ++m) {
        const fit::Measurement& measurement = problem.measurements()[m];
        // apply writes the fitted values into these copies, which leaves the const problem as it
        // was.
        std::vector<double> coefficients = measurement.coefficients;
        fit::HostSide side = measurement.hostSide;
        problem.apply(values.data(), m, coefficients.data(), &side);
        // A mixed area's later components add to the first one's curve.
        if (problem.joinsPrevious(m)) {
            // Coefficients are stored even without a curve, so run->coefficients stays indexed by
            // measurement. The dataset counter does not move.
            run->coefficients.push_back(std::move(coefficients));
            continue;
        }
        std::vector<FittedCurve> curves(measurement.function->spinPair ? 2 : 1);
        curves[0].q = measurement.q;
        curves[0].source = measurement.source;
        int code = 0;
        if (measurement.function->spinPair) {
            curves[1].q = measurement.spinDown.q;
            curves[1].source = measurement.spinDown.source;
            code = fit::computeSpinPair(plugin, *measurement.function, coefficients, measurement.q,
                                        measurement.dq, measurement.spinDown.q,
                                        measurement.spinDown.dq, side, &curves[0].model,
                                        &curves[1].model);
        } else if (measurement.instrument.angleSpace()) {
            code = fit::computeInstrumentModel(plugin, *measurement.function, coefficients, measurement.theta,
                                               measurement.dtheta, measurement.instrument, side, &curves[0].model);
        } else {
            // Takes the problem and the full values instead of this measurement's coefficients,
            // because a mixed area needs those of its later components too.
            code = fit::computeMeasurementModel(plugin, problem, values, m, measurement.q,
                                                measurement.dq, &curves[0].model);
        }
        // Leaves `run` partly filled. runFit throws on a nonzero code, so such a run is not
        // returned.
        if (code != 0) return code;
        for (FittedCurve& curve : curves) {
            // The curves must be taken in the evaluator's dataset order, up before down, or labels
            // and χ² would go to the wrong curve.
            const fit::Evaluator::Dataset& d = evaluator.datasets()[dataset++];
            curve.label = d.label;
            curve.points = d.points;
            curve.measurement = m;
            // Each dataset owns a slice of the residuals: offset 100 with 50 points covers 100 to
            // 149.
            for (size_t i = 0; i < d.points; ++i) curve.chi2 += residuals[d.offset + i] * residuals[d.offset + i];
            run->curves.push_back(std::move(curve));
        }
        run->coefficients.push_back(std::move(coefficients));
    }
    return 0;
}

FitRun runFit(const fit::Problem& problem, FitSettings settings) {
    // Ctrl-C: the main thread's signal handlers run when the fit reports progress; a
    // KeyboardInterrupt stops the fit and is raised once it has ended.
    bool interrupted = false;
    // Called while the GIL is released, so it has to acquire it before touching Python. Once a
    // signal handler has raised, the short circuit avoids running the check again with the
    // exception still pending. Returning false asks the method to stop.
    auto checkSignals = [&interrupted](const fit::Progress&) {
        py::gil_scoped_acquire gil;
        interrupted = interrupted || PyErr_CheckSignals() != 0;
        return !interrupted;
    };
    // mcmc uses both lm's and the sampler's callback, so each stage can be interrupted. The
    // settings were passed by value, so the caller's copy is not changed.
    settings.lm.progress = settings.de.progress = settings.global.progress =
        settings.sampling.progress = checkSignals;

    FitRun run;
    std::string refusal;
    int code = 0;
    {
        // Declared first and so destroyed last: the evaluator and the lease are gone before the
        // GIL is taken back.
        py::gil_scoped_release released;
        PluginLease lease(settings.globals);
        const standin::Plugin& plugin = lease.plugin();
        fit::Evaluator evaluator(plugin, problem, settings.threads);
        // checkStart runs only when the options are usable. If usable refuses, code is still 0 and
        // the refusal text is kept for the ValueError below.
        if (usable(evaluator, settings, &refusal) && fit::checkStart(evaluator, &refusal, &code)) {
            run.summary = leastSquares(evaluator, settings);
            fit::scaleLogUncertainties(problem, &run.summary);
            if (settings.method == "mcmc") sample(evaluator, settings, &run);
            code = run.summary.pluginCode;
            // Curves are computed only for a usable solution. After a plug-in code, a failure or
            // Ctrl-C an exception follows anyway.
            if (code == 0 && run.summary.stop != fit::StopReason::Failed && !interrupted) {
                code = fittedCurves(evaluator, plugin, &run);
            }
        } else if (code != 0) {
            refusal.clear();  // the plug-in's code says it
        }
    }
    // Comes first, so that Ctrl-C wins over any other outcome. error_already_set picks up the
    // exception the signal handler left pending, which is why nothing may clear it before this
    // point.
    if (interrupted) throw py::error_already_set();
    if (!refusal.empty()) throw py::value_error(refusal);
    const std::string function(problem.measurements()[0].function->name);
    if (code != 0) {
        // The first lease ended with the block above, so another is needed to look up the
        // plug-in's text for the code.
        PluginLease lease;
        throw PluginError(function, code, lease.plugin().declarations().messageFor(code));
    }
    if (run.summary.stop == fit::StopReason::Failed) {
        throw std::runtime_error("the fit failed: " + run.summary.message);
    }
    problem.resolveDerived(&run.summary.values);  // a sample's expressions at the fitted point
    return run;
}

}  // namespace tessan::python
