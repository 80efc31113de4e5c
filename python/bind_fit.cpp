// tessan.fit(): the fitting library on one measurement, with the GIL released while it
// runs; the package's fit() (tessan/__init__.py) reads files and wraps the result.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fit/methods/differential_evolution.h"
#include "fit/evaluation/evaluator.h"
#include "fit/problem/fit_function.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/problem/problem.h"
#include "fit/results/summary.h"
#include "python/bindings.h"
#include "python/double_array.h"
#include "python/globals_argument.h"
#include "python/plugin_error.h"
#include "python/plugin_session.h"
#include "python/reflectivity.h"
#include "python/sample_argument.h"
#include "python/host_side_arguments.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

std::vector<double> toVector(py::handle value, const char* argument) {
    py::array_t<double> array = toDoubleArray(value, argument);
    return std::vector<double>(array.data(), array.data() + array.size());
}

// None, or a real number (int or float, not bool).
double optionalNumber(py::handle value, const char* argument, double absent) {
    if (value.is_none()) return absent;
    if (py::isinstance<py::bool_>(value) || !PyNumber_Check(value.ptr()) ||
        PyComplex_Check(value.ptr())) {
        throw py::value_error(std::string(argument) + " must be a number or None");
    }
    return py::cast<double>(value);
}

struct FitRequest {
    fit::Problem problem;
    std::map<std::string, double> globals;
    fit::LevenbergMarquardtOptions lm;
    fit::DifferentialEvolutionOptions de;
};

void addVaried(fit::Problem* problem, const py::dict& vary) {
    for (auto item : vary) {
        std::string name = py::str(item.first);
        py::sequence bounds;
        if (!py::isinstance<py::sequence>(item.second) || py::isinstance<py::str>(item.second) ||
            py::len(item.second) != 2) {
            throw py::value_error("vary['" + name + "'] must be a pair (lower, upper)");
        }
        bounds = py::reinterpret_borrow<py::sequence>(item.second);
        const double lower = optionalNumber(bounds[0], ("vary['" + name + "'] lower").c_str(), NAN);
        const double upper = optionalNumber(bounds[1], ("vary['" + name + "'] upper").c_str(), NAN);
        std::string error;
        if (!problem->vary(name, lower, upper, &error)) throw py::value_error(error);
    }
}

py::array_t<double> square(const std::vector<double>& values, size_t n) {
    py::array_t<double> matrix({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)});
    std::copy(values.begin(), values.end(), matrix.mutable_data());
    return matrix;
}

py::object numberOrNone(double value) {
    return std::isnan(value) ? py::object(py::none()) : py::object(py::float_(value));
}

// The summary as the JSON report gives it, and the fitted model at every Q of the data.
py::dict resultOf(const FitRequest& request, const fit::Summary& summary, py::handle q,
                  py::handle dqColumn, const std::string& resolution, py::handle globals) {
    const fit::Problem& problem = request.problem;
    const fit::Measurement& measurement = problem.measurements()[0];
    py::list names, units, lower, upper, varied;
    for (const fit::Parameter& p : problem.parameters()) {
        names.append(p.name);
        units.append(p.unit);
        varied.append(p.varied);
        lower.append(numberOrNone(p.lower));
        upper.append(numberOrNone(p.upper));
    }
    py::list variedNames, sigma, atBound;
    for (size_t k = 0; k < summary.varied.size(); ++k) {
        variedNames.append(problem.parameters()[summary.varied[k]].name);
        sigma.append(numberOrNone(summary.sigma[k]));
        atBound.append(static_cast<bool>(summary.atBound[k]));
    }
    std::vector<double> coefficients = measurement.coefficients;
    fit::HostSide side = measurement.hostSide;
    problem.apply(summary.values.data(), 0, coefficients.data(), &side);

    // The curve through tessan.reflectivity, which evaluates exactly as the fit did.
    py::object dq = py::none(), dqPercent = py::none();
    std::string curveResolution = resolution;
    if (!std::isnan(side.dQ)) {
        dq = py::float_(side.dQ);
    } else if (!std::isnan(side.dQPercent)) {
        dqPercent = py::float_(side.dQPercent);
    } else if (!dqColumn.is_none()) {
        dq = py::reinterpret_borrow<py::object>(dqColumn);
        curveResolution = "fwhm";  // the data's column is FWHM
    }
    py::array_t<double> coefArray(static_cast<py::ssize_t>(coefficients.size()), coefficients.data());
    py::array_t<double> curve =
        reflectivity(coefArray, q, dq, std::string(measurement.function->name), curveResolution,
                     side.qOffset, dqPercent, globals);

    const size_t k = summary.varied.size();
    py::dict result;
    result["function"] = std::string(measurement.function->name);
    result["method"] = summary.method;
    result["points"] = summary.points;
    result["evaluations"] = summary.evaluations;
    result["seconds"] = summary.seconds;
    result["threads"] = summary.threads;
    result["chi2"] = summary.chi2;
    result["chi2_per_point"] = summary.chi2PerPoint();
    result["reduced_chi2"] = summary.reducedChi2();
    result["stopped"] = std::string(fit::stopReasonText(summary.stop));
    result["message"] = summary.message;
    result["names"] = names;
    result["units"] = units;
    result["values"] = summary.values;
    result["varied"] = varied;
    result["lower"] = lower;
    result["upper"] = upper;
    result["varied_names"] = variedNames;
    result["sigma"] = sigma;
    result["at_bound"] = atBound;
    result["covariance"] = square(summary.covariance, k);
    result["correlation"] = square(summary.correlation, k);
    result["coefficients"] = coefArray;
    result["model_curve"] = curve;
    return result;
}

py::dict fitModel(py::handle coefs, py::handle q, py::handle r, py::handle dr, py::handle dqColumn,
                  const std::string& source, const py::dict& vary, const std::string& function,
                  const std::string& method, double qOffset, py::handle dq, py::handle dqPercent,
                  const std::string& resolution, py::handle qMin, py::handle qMax,
                  bool unweighted, py::handle seed, py::handle population,
                  py::handle maxEvaluations, py::handle threads, py::handle globals) {
    FitRequest request;
    std::string error;
    fit::Measurement m;
    m.function = fit::findFitFunction(function, &error);
    if (m.function == nullptr) throw py::value_error("function: " + error);
    // A compiled sample (tessan.Sample) recomputes the wave from its own parameters.
    m.coefficientModel = compiledSampleOf(coefs);
    if (m.coefficientModel) {
        m.coefficients.assign(py::len(coefs.attr("coefficients")), 0.0);
        std::vector<double> start;
        for (const fit::ModelParameter& p : m.coefficientModel->parameters()) start.push_back(p.value);
        m.coefficientModel->compute(start.data(), m.coefficients.data());
    } else {
        m.coefficients = toVector(coefs, "model");
    }
    m.hostSide.qOffset = qOffset;
    m.hostSide.dQ = optionalNumber(dq, "dq", NAN);
    m.hostSide.dQPercent = optionalNumber(dqPercent, "dq_percent", NAN);
    m.hostSide.resolution = toResolution(resolution);
    m.q = toVector(q, "q");
    m.r = toVector(r, "r");
    if (!dr.is_none()) m.dr = toVector(dr, "dr");
    if (!dqColumn.is_none()) m.dq = toVector(dqColumn, "the data's dq");
    m.source = source;
    m.qMin = optionalNumber(qMin, "q_min", -INFINITY);
    m.qMax = optionalNumber(qMax, "q_max", INFINITY);
    m.unweighted = unweighted;
    if (!request.problem.addMeasurement(std::move(m), &error)) throw py::value_error(error);
    addVaried(&request.problem, vary);
    if (!request.problem.validate(&error)) throw py::value_error(error);
    if (method != "lm" && method != "de") {
        throw py::value_error("method must be 'lm' or 'de', not '" + method + "'");
    }
    request.globals = toGlobals(globals);
    if (!maxEvaluations.is_none()) {
        const int64_t limit = py::cast<int64_t>(maxEvaluations);
        if (limit < 1) throw py::value_error("max_evaluations must be 1 or more");
        request.lm.maxEvaluations = request.de.maxEvaluations = limit;
    }
    if (method == "lm" && (!seed.is_none() || !population.is_none())) {
        throw py::value_error(std::string(seed.is_none() ? "population" : "seed") +
                              " belongs to method='de'; lm draws no random numbers");
    }
    if (!seed.is_none()) request.de.seed = py::cast<uint64_t>(seed);
    if (!population.is_none()) request.de.population = py::cast<int>(population);

    // The evaluator's team; 0 is one thread per processor.
    const int threadCount = threads.is_none() ? 0 : py::cast<int>(threads);
    if (!threads.is_none() && threadCount < 1) {
        throw py::value_error("threads must be 1 or more, or None for one per processor");
    }

    // Ctrl-C: the main thread's signal handlers run when the fit reports progress; a
    // KeyboardInterrupt stops the fit and is raised once it has ended.
    bool interrupted = false;
    auto checkSignals = [&interrupted](const fit::Progress&) {
        py::gil_scoped_acquire gil;
        interrupted = interrupted || PyErr_CheckSignals() != 0;
        return !interrupted;
    };
    request.lm.progress = request.de.progress = checkSignals;

    fit::Summary summary;
    std::string refusal;
    int startCode = 0;
    {
        py::gil_scoped_release released;
        PluginLease lease(request.globals);
        const standin::Plugin& plugin = lease.plugin();
        fit::Evaluator evaluator(plugin, request.problem, threadCount);
        const bool usable = method == "lm" ? request.lm.valid(evaluator, &refusal)
                                           : request.de.valid(evaluator, &refusal);
        if (usable && fit::checkStart(evaluator, &refusal, &startCode)) {
            summary = method == "lm" ? fit::fitLevenbergMarquardt(evaluator, request.lm)
                                     : fit::fitDifferentialEvolution(evaluator, request.de);
        } else if (startCode != 0) {
            refusal.clear();  // the plug-in's code says it
        }
        if (startCode == 0 && summary.stop == fit::StopReason::Failed) startCode = summary.pluginCode;
    }
    if (interrupted) throw py::error_already_set();
    if (!refusal.empty()) throw py::value_error(refusal);
    if (startCode != 0) {
        PluginLease lease;
        throw PluginError(function, startCode, lease.plugin().declarations().messageFor(startCode));
    }
    if (summary.stop == fit::StopReason::Failed) {
        throw std::runtime_error("the fit failed: " + summary.message);
    }
    request.problem.resolveDerived(&summary.values);  // a sample's expressions at the fitted point
    return resultOf(request, summary, q, dqColumn, resolution, globals);
}

}  // namespace

void bindFit(py::module_& module) {
    module.def("_fit", &fitModel, py::arg("model"), py::arg("q"), py::arg("r"), py::arg("dr"),
               py::arg("dq_column"), py::arg("source"), py::arg("vary"), py::arg("function"),
               py::arg("method"), py::arg("q_offset"), py::arg("dq"), py::arg("dq_percent"),
               py::arg("resolution"), py::arg("q_min"), py::arg("q_max"), py::arg("unweighted"),
               py::arg("seed"), py::arg("population"), py::arg("max_evaluations"),
               py::arg("threads"), py::arg("globals"),
               "One measurement fitted by the fitting library; see tessan.fit.");
}

}  // namespace tessan::python
