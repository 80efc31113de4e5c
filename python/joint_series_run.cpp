/*
 * Checks the start of each curve, fits the usable ones together and copies the joint result back
 * to their places in the series. Curves rejected at the start keep an error text and drop out, so
 * `index` maps a position among the fitted curves to one in the series. The plug-in lease and
 * evaluators live inside the block without the GIL; Python errors are raised after it.
 */
#include "python/joint_series_run.h"

#include <pybind11/pybind11.h>

#include <memory>

#include "fit/evaluation/evaluator.h"
#include "fit/methods/joint_series.h"
#include "python/plugin_error.h"
#include "python/plugin_session.h"

namespace py = pybind11;

namespace tessan::python {

JointSeriesRun runJointSeries(const std::vector<fit::Problem>& problems,
                              const std::vector<std::string>& shared, const FitSettings& settings) {
    // Ctrl-C: checked whenever the joint fit reports progress, raised once it has ended.
    bool interrupted = false;
    fit::JointSeriesOptions options;
    options.progress = [&interrupted](const fit::Progress&) {
        py::gil_scoped_acquire gil;
        // Once set, the flag stops further signal checks, so the pending Python exception stays in
        // place until it is raised below.
        interrupted = interrupted || PyErr_CheckSignals() != 0;
        return !interrupted;
    };
    // The limit grows with the series: 200 evaluations for 3 curves allow 600 in the joint fit.
    options.maxEvaluations = settings.lm.maxEvaluations * static_cast<int64_t>(problems.size());
    options.threads = settings.threads;

    JointSeriesRun run;
    run.curves.resize(problems.size());
    run.errors.resize(problems.size());
    int code = 0;
    const std::string function(problems.at(0).measurements()[0].function->name);
    {
        py::gil_scoped_release released;
        // Declared after the GIL release and before the evaluators, so they are destroyed first,
        // then the lease, and the GIL is taken back last.
        PluginLease lease(settings.globals);
        const standin::Plugin& plugin = lease.plugin();
        // Each curve on one thread of its own; the joint fit runs the curves at once.
        std::vector<std::unique_ptr<fit::Evaluator>> evaluators;
        std::vector<const fit::Evaluator*> usable;
        std::vector<size_t> index;  // of each usable curve in the series
        for (size_t c = 0; c < problems.size(); ++c) {
            auto evaluator = std::make_unique<fit::Evaluator>(plugin, problems[c], 1);
            int startCode = 0;
            if (!fit::checkStart(*evaluator, &run.errors[c], &startCode)) {
                if (startCode != 0)
                    run.errors[c] = PluginError(function, startCode, plugin.declarations().messageFor(startCode)).what();
                continue;
            }
            index.push_back(c);
            usable.push_back(evaluator.get());
            evaluators.push_back(std::move(evaluator));
        }
        if (!usable.empty()) {
            fit::JointSeriesFit fitted = fit::fitJointSeries(usable, shared, options);
            run.summary = std::move(fitted.summary);
            code = run.summary.pluginCode;
            for (size_t j = 0; j < index.size() && code == 0; ++j) {
                FitRun& curve = run.curves[index[j]];
                curve.summary = std::move(fitted.curves[j]);
                // An interrupted or failed curve skips the extra model evaluation, but its derived
                // values are still resolved.
                if (curve.summary.stop != fit::StopReason::Failed && !interrupted)
                    code = fittedCurves(*usable[j], plugin, &curve);
                problems[index[j]].resolveDerived(&curve.summary.values);
            }
        }
        if (code != 0) {
            // Thrown while the lease is held, because the text comes from the plug-in.
            throw PluginError(function, code, plugin.declarations().messageFor(code));
        }
    }
    if (interrupted) throw py::error_already_set();
    bool any = false;
    for (const std::string& error : run.errors) any = any || error.empty();
    if (!any) throw py::value_error("no curve of the series can be fitted: " + run.errors[0]);
    if (run.summary.stop == fit::StopReason::Failed)
        throw std::runtime_error("the joint fit failed: " + run.summary.message);
    return run;
}

}  // namespace tessan::python
