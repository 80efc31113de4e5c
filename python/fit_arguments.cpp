/*
 * Turns the Python arguments of a fit into a fit::Measurement and the settings of a fit::Problem,
 * raising ValueError for what is refused. curveMeasurement checks the curve settings and fills in
 * all but the data, and setColumns then adds the columns. Once the measurement is in a problem,
 * the remaining functions apply the dicts of bounds, starts and priors by parameter name. None
 * becomes NaN, an infinite limit or an empty column, depending on the argument.
 */
#include "python/fit_arguments.h"

#include <pybind11/numpy.h>

#include <cmath>

#include "fit/problem/choice_check.h"
#include "fit/problem/fit_function.h"
#include "fit/problem/host_side_check.h"
#include "python/double_array.h"
#include "python/host_side_arguments.h"
#include "python/sample_argument.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

// The library's checks return their complaint as text, and an empty text means there is none.
void throwIfProblem(const std::string& why) {
    if (!why.empty()) throw py::value_error(why);
}

// A pair (first, second) of numbers from entry `name` of the argument `argument`.
std::pair<double, double> numberPair(py::handle value, const std::string& argument, const std::string& name,
                                     const char* first, const char* second) {
    // Text is excluded by name because a string such as "ab" is also a sequence of length two. A
    // None inside the pair becomes NaN, and the problem's own methods decide what to make of it.
    const std::string entry = argument + "['" + name + "']";
    if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value) || py::len(value) != 2)
        throw py::value_error(entry + " must be a pair (" + first + ", " + second + ")");
    auto pair = py::reinterpret_borrow<py::sequence>(value);
    return {optionalNumber(pair[0], (entry + " " + first).c_str(), NAN),
            optionalNumber(pair[1], (entry + " " + second).c_str(), NAN)};
}

}  // namespace

// The values are copied, so the fit does not see later changes to the caller's array.
std::vector<double> toVector(py::handle value, const char* argument) {
    py::array_t<double> array = toDoubleArray(value, argument);
    return std::vector<double>(array.data(), array.data() + array.size());
}

double optionalNumber(py::handle value, const char* argument, double absent) {
    if (value.is_none()) return absent;
    // Bools and complex numbers are ruled out separately because both pass PyNumber_Check. Strings
    // fail that check, so "5" is refused too.
    if (py::isinstance<py::bool_>(value) || !PyNumber_Check(value.ptr()) || PyComplex_Check(value.ptr())) {
        throw py::value_error(std::string(argument) + " must be a number or None");
    }
    return py::cast<double>(value);
}

// Stores nothing, so it can also run alone before any curve is read. None skips the check of a
// setting, and the first problem found is the one raised.
void checkCurveSettings(const CurveSettings& settings) {
    throwIfProblem(fit::qOffsetProblem("q_offset", settings.qOffset));
    if (!settings.dq.is_none() && !settings.dqPercent.is_none())
        throw py::value_error(fit::bothGiven("dq", "dq_percent"));
    if (!settings.dq.is_none()) throwIfProblem(fit::resolutionProblem("dq", optionalNumber(settings.dq, "dq", NAN)));
    if (!settings.dqPercent.is_none())
        throwIfProblem(fit::resolutionProblem("dq_percent", optionalNumber(settings.dqPercent, "dq_percent", NAN)));
    // Called only for the error it raises on an unknown name; curveMeasurement calls it again for
    // the value.
    toResolution(settings.resolution);
    if (!settings.qMin.is_none()) throwIfProblem(fit::qLimitProblem("q_min", optionalNumber(settings.qMin, "q_min", NAN)));
    if (!settings.qMax.is_none()) throwIfProblem(fit::qLimitProblem("q_max", optionalNumber(settings.qMax, "q_max", NAN)));
}

// The result has no data columns yet. Since it depends on no single curve, a series can build it
// once and copy it.
fit::Measurement curveMeasurement(py::handle model, const CurveSettings& settings) {
    std::string error;
    fit::Measurement m;
    m.function = fit::findFitFunction(settings.function, &error);
    if (m.function == nullptr) throw py::value_error("function: " + error);
    checkCurveSettings(settings);
    m.coefficientModel = compiledSampleOf(model);
    if (m.coefficientModel) {
        // The vector must have its full length before compute() writes through the raw pointer.
        // The start values are passed in the order of parameters(), so the coefficients are those
        // of the sample as it was compiled.
        m.coefficients.assign(py::len(model.attr("coefficients")), 0.0);
        std::vector<double> start;
        for (const fit::ModelParameter& p : m.coefficientModel->parameters()) start.push_back(p.value);
        m.coefficientModel->compute(start.data(), m.coefficients.data());
    } else {
        m.coefficients = toVector(model, "model");
    }
    m.hostSide.qOffset = settings.qOffset;
    m.hostSide.dQ = optionalNumber(settings.dq, "dq", NAN);
    m.hostSide.dQPercent = optionalNumber(settings.dqPercent, "dq_percent", NAN);
    m.hostSide.resolution = toResolution(settings.resolution);
    // Missing limits become infinities, so comparing q with them excludes no finite point.
    m.qMin = optionalNumber(settings.qMin, "q_min", -INFINITY);
    m.qMax = optionalNumber(settings.qMax, "q_max", INFINITY);
    m.unweighted = settings.unweighted;
    return m;
}

void setColumns(py::handle q, py::handle r, py::handle dr, py::handle dq, const std::string& source,
                const std::string& prefix, fit::Measurement* m) {
    m->q = toVector(q, (prefix + "q").c_str());
    m->r = toVector(r, (prefix + "r").c_str());
    // Cleared first because the measurement may be reused or copied from another; without this, a
    // curve with no errors of its own would keep the earlier ones. An empty vector stands for a
    // column not given.
    m->dr.clear();
    m->dq.clear();
    if (!dr.is_none()) m->dr = toVector(dr, (prefix + "dr").c_str());
    if (!dq.is_none()) {
        m->dq = toVector(dq, (prefix + "dq").c_str());
        checkResolutionColumn(m->dq.data(), static_cast<int64_t>(m->dq.size()), (prefix + "dq").c_str());
    }
    m->source = source;
}

// Stops at the first entry refused, with the earlier ones already applied, so a problem should be
// dropped after an error. setStarts and addPriors behave the same way.
void addVaried(fit::Problem* problem, const py::dict& vary) {
    for (auto item : vary) {
        const std::string name = py::str(item.first);
        const auto [lower, upper] = numberPair(item.second, "vary", name, "lower", "upper");
        std::string error;
        if (!problem->vary(name, lower, upper, &error)) throw py::value_error(error);
    }
}

void setStarts(fit::Problem* problem, const py::dict& starts) {
    for (auto item : starts) {
        const std::string name = py::str(item.first);
        // The error names the entry as the caller wrote it, for instance initial['d1'].
        const double value = optionalNumber(item.second, ("initial['" + name + "']").c_str(), NAN);
        std::string error;
        if (!problem->setValue(name, value, &error)) throw py::value_error(error);
    }
}

void addPriors(fit::Problem* problem, const py::dict& prior) {
    for (auto item : prior) {
        const std::string name = py::str(item.first);
        const auto [mean, sd] = numberPair(item.second, "prior", name, "mean", "sd");
        std::string error;
        if (!problem->setPrior(name, mean, sd, &error)) throw py::value_error(error);
    }
}

}  // namespace tessan::python
