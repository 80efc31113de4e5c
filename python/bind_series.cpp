// tessan.fit_series's compiled part: the checks it shares with the command line, in its
// words, and the joint fit of a series with shared parameters (fit::fitJointSeries),
// each curve's problem built as tessan.fit builds it.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/methods/joint_series.h"
#include "fit/methods/joint_series_refusals.h"
#include "fit/problem/count_limits.h"
#include "cli/model/scan_reading.h"
#include "fit/results/summary.h"
#include "formats/series_values.h"
#include "python/bindings.h"
#include "python/fit_arguments.h"
#include "python/fit_result.h"
#include "python/fit_settings.h"
#include "python/joint_series_run.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

// Both ends of the range are allowed. The Python side can call this alone, and fitJointSeries
// calls it again for itself.
void checkSeriesCurves(size_t curves) {
    if (curves < fit::kSeriesCurveRange.lowest || curves > fit::kSeriesCurveRange.highest)
        throw py::value_error(
            fit::countOutOfRange("the curves of a series", fit::kSeriesCurveRange, std::to_string(curves)));
}

// What separate fits of a series would each refuse, refused once before any of them:
// the method and its counts, the globals and the host-side settings, in tessan.fit's
// words, as the command line refuses its options before it reads a curve.
void checkFitSettings(double qOffset, py::handle dq, py::handle dqPercent, const std::string& resolution,
                      py::handle qMin, py::handle qMax, const std::string& method, const std::string& uncertainty,
                      py::handle seed, py::handle population, py::handle maxEvaluations, py::handle threads,
                      py::handle walkers, py::handle steps, py::handle burn, py::handle thin, py::handle globals,
                      const std::string& objective) {
    // The returned settings are dropped; the call is made for the ValueError it raises on a bad
    // method, count or global.
    toFitSettings(method, uncertainty, seed, population, maxEvaluations, threads, walkers, steps, burn, thin, globals);
    // The function and the weighting stay unset here, since checkCurveSettings reads neither of
    // them.
    CurveSettings curve;
    curve.qOffset = qOffset;
    curve.dq = dq;
    curve.dqPercent = dqPercent;
    curve.resolution = resolution;
    curve.qMin = qMin;
    curve.qMax = qMax;
    checkCurveSettings(curve);
    // Only whether the text parses matters here, so the parsed objective is thrown away.
    fit::Objective parsed;
    std::string error;
    if (!cli::parseObjective(objective, &parsed, &error)) throw py::value_error(error);
}

// NaN and both infinities become None, so a caller tests for a missing number in one way.
py::object numberOrNone(double value) {
    return std::isfinite(value) ? py::object(py::float_(value)) : py::object(py::none());
}

// The joint fit's own numbers, as the command line's series report gives them.
py::dict jointSummaryDict(const fit::Summary& s) {
    py::dict joint;
    joint["stopped"] = fit::stopReasonText(s.stop);
    joint["message"] = s.message;
    joint["points"] = s.points;
    joint["chi2_per_point"] = numberOrNone(s.chi2PerPoint());
    joint["evaluations"] = s.evaluations;
    joint["seconds"] = s.seconds;
    joint["iterations"] = s.iterations;
    return joint;
}

// curves: one (q, r, dr or None, dq or None, source) per curve. Returns (the joint
// summary, one result dict or error text per curve).
py::tuple fitJointSeries(py::handle model, const py::list& curves, const py::dict& vary,
                         const std::vector<std::string>& shared, const std::string& function,
                         double qOffset, py::handle dq, py::handle dqPercent,
                         const std::string& resolution, py::handle qMin, py::handle qMax,
                         bool unweighted, py::handle maxEvaluations, py::handle threads,
                         py::handle globals, const py::dict& prior) {
    // Comes first, so that a series of a refused length costs no model reading and no problem
    // building.
    checkSeriesCurves(py::len(curves));
    const py::none none;
    // The method and the uncertainty are fixed for a joint fit. The None values stand for seed and
    // population, then for walkers, steps, burn and thin, and they are matched by position, so a
    // change to toFitSettings' parameters has to be followed here.
    const FitSettings settings = toFitSettings("lm", "gauss-newton", none, none, maxEvaluations, threads,
                                               none, none, none, none, globals);
    // The model and the settings common to all curves are read and checked once. Each curve then
    // starts from a copy of this measurement and adds its own columns, so five curves mean five
    // copies but one evaluation of a compiled sample.
    const fit::Measurement start =
        curveMeasurement(model, {function, qOffset, dq, dqPercent, resolution, qMin, qMax, unweighted});
    // Sized once and never grown, so the reference taken in the loop stays valid. The index of a
    // problem is the index of its curve from here to the results.
    std::vector<fit::Problem> problems(py::len(curves));
    std::string error;
    for (size_t c = 0; c < problems.size(); ++c) {
        // reinterpret_borrow does not check the type, so the caller must pass real tuples with the
        // five entries in the order given above.
        auto columns = py::reinterpret_borrow<py::tuple>(curves[c]);
        fit::Measurement m = start;
        // With an empty prefix, errors name the columns plainly as q, r, dr and dq.
        setColumns(columns[0], columns[1], columns[2], columns[3], py::cast<std::string>(columns[4]), "", &m);
        fit::Problem& problem = problems[c];
        if (!problem.addMeasurement(std::move(m), &error)) throw py::value_error(error);
        addVaried(&problem, vary);
        addPriors(&problem, prior);
        if (!problem.validate(&error)) throw py::value_error(error);
        // One check is enough, because every problem is built from the same model, function and
        // `vary`, so the names known to the first are those of the others. Doing it at the first
        // curve also refuses a wrong name before the remaining curves are read.
        if (c == 0 && !fit::checkSharedNames(problem, shared, &error)) throw py::value_error(error);
    }
    // The loop above put every prior into each curve's problem. A prior on a shared parameter
    // would thus stand once per curve, three times for three curves, although there is one
    // parameter, so it is refused before the fit starts.
    for (const std::string& name : shared)
        if (prior.contains(name))
            throw py::value_error(fit::jointSharedPrior("prior['" + name + "']"));
    const JointSeriesRun run = runJointSeries(problems, shared, settings);
    py::list results;
    // A curve that failed gives its error text in place of a dict, and the others keep their
    // results. The list has one entry per curve in input order, so the caller tells the two cases
    // apart by type.
    for (size_t c = 0; c < problems.size(); ++c) {
        if (!run.errors[c].empty()) results.append(py::str(run.errors[c]));
        else results.append(fitResultDict(problems[c], run.curves[c], settings));
    }
    return py::make_tuple(jointSummaryDict(run.summary), results);
}

}  // namespace

void bindSeries(py::module_& module) {
    // The functions below have leading underscores and no default values: the Python code that
    // calls them has to supply each argument.
    module.def(
        "_check_series_values",
        [](size_t values, size_t curves) {
            std::string error;
            if (!cli::checkSeriesValueCount("values", values, curves, &error)) throw py::value_error(error);
        },
        py::arg("values"), py::arg("curves"),
        "ValueError unless there is one series value per curve, in the words of tessan-host fit.");
    module.def("_check_series_curves", &checkSeriesCurves, py::arg("curves"),
               "ValueError for a series of no curves or more than the command line takes.");
    module.def("_check_fit_settings", &checkFitSettings, py::arg("q_offset"), py::arg("dq"), py::arg("dq_percent"),
               py::arg("resolution"), py::arg("q_min"), py::arg("q_max"), py::arg("method"), py::arg("uncertainty"),
               py::arg("seed"), py::arg("population"), py::arg("max_evaluations"), py::arg("threads"),
               py::arg("walkers"), py::arg("steps"), py::arg("burn"), py::arg("thin"), py::arg("globals"),
               py::arg("objective"), "ValueError for settings tessan.fit refuses whatever the curve.");
    // Wrapped in a lambda so that the limit is read when Python asks for it and not when the
    // module is loaded.
    module.def("_thread_limit", [] { return fit::threadRange().highest; },
               "The most threads a fit or the fits of a series may take at once.");
    module.def("_joint_with_separate_fits", &fit::jointWithSeparateFits, py::arg("shared"), py::arg("separate"),
               "The words that refuse a joint fit asked for with settings of separate fits.");
    module.def("_joint_by_other_method", &fit::jointByOtherMethod, py::arg("shared"), py::arg("method"),
               "The words that refuse a joint fit by a method other than lm.");
    module.def("_fit_joint_series", &fitJointSeries, py::arg("model"), py::arg("curves"), py::arg("vary"),
               py::arg("shared"), py::arg("function"), py::arg("q_offset"), py::arg("dq"),
               py::arg("dq_percent"), py::arg("resolution"), py::arg("q_min"), py::arg("q_max"),
               py::arg("unweighted"), py::arg("max_evaluations"), py::arg("threads"), py::arg("globals"),
               py::arg("prior"), "A series fitted as one problem with shared parameters; see tessan.fit_series.");
}

}  // namespace tessan::python
