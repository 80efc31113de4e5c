// tessan.fit() and tessan.fit_problem(): the fitting library on one measurement (or one
// spin pair) given from Python, or on a fit description file, with the GIL released
// while it runs; the package (tessan/__init__.py) reads files and wraps the result.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands/described_fit.h"
#include "formats/fit_description.h"
#include "cli/model/scan_reading.h"
#include "fit/problem/instrument_check.h"
#include "fit/problem/fit_function.h"
#include "fit/problem/host_side_check.h"
#include "fit/problem/problem.h"
#include "python/bindings.h"
#include "python/double_array.h"
#include "python/fit_arguments.h"
#include "python/fit_result.h"
#include "python/fit_run.h"
#include "python/fit_settings.h"
#include "python/sample_argument.h"
#include "python/host_side_arguments.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

// Builds one measurement from the Python arguments, hands it to a Problem, then applies starts,
// varied parameters and priors before validating and running it. A refusal from the library's
// parsers, from addMeasurement or from validate comes back as text in error and is rethrown as a
// ValueError, so the fit starts only on a validated problem.
py::dict fitModel(py::handle coefs, py::handle q, py::handle r, py::handle dr, py::handle dqColumn,
                  const std::string& source, py::handle spinDown, const py::dict& vary,
                  const std::string& function, const std::string& method, double qOffset,
                  py::handle dq, py::handle dqPercent, const std::string& resolution,
                  py::handle qMin, py::handle qMax, bool unweighted, py::handle seed,
                  py::handle population, py::handle maxEvaluations, py::handle threads,
                  py::handle walkers, py::handle steps, py::handle burn, py::handle thin,
                  py::handle globals, const py::dict& prior, const std::string& uncertainty,
                  py::handle theta, py::handle dthetaColumn, py::handle wavelengths,
                  const std::string& footprint, py::handle beamWidth, py::handle sampleLength,
                  py::handle thetaOffset, py::handle dTheta, py::handle dLambdaOverLambda,
                  const std::string& objective, const py::dict& initial) {
    // Settings are converted before the columns, so an unusable setting is reported without
    // reading the data.
    FitSettings settings = toFitSettings(method, uncertainty, seed, population, maxEvaluations,
                                         threads, walkers, steps, burn, thin, globals);
    std::string error;
    fit::Measurement m = curveMeasurement(
        coefs, {function, qOffset, dq, dqPercent, resolution, qMin, qMax, unweighted});
    // In a spin pair the columns passed directly are spin up; spin down arrives separately in the
    // tuple.
    setColumns(q, r, dr, dqColumn, source, spinDown.is_none() ? "" : "up.", &m);
    if (!spinDown.is_none()) {
        // reinterpret_borrow does not check the type: the caller must pass a tuple of q, r, dr, dq
        // column and source, in that order.
        auto down = py::reinterpret_borrow<py::tuple>(spinDown);
        fit::Measurement c;
        setColumns(down[0], down[1], down[2], down[3], py::cast<std::string>(down[4]), "down.", &c);
        // setColumns fills a whole Measurement, so spin down passes through a temporary one. Its
        // columns and source are kept; model, objective and instrument are those of m.
        m.spinDown = {std::move(c.q), std::move(c.r), std::move(c.dr), std::move(c.dq), {}, c.source};
    }
    if (!cli::parseObjective(objective, &m.objective, &error)) throw py::value_error(error);
    // The presence of theta decides whether this is an angle scan. Without it, an instrument
    // setting is refused in the else branch instead of being silently ignored.
    if (!theta.is_none()) {
        // An angle scan read by tessan.read_data: its angles and the source's lines.
        m.theta = toVector(theta, "theta");
        if (!dthetaColumn.is_none()) m.dtheta = toVector(dthetaColumn, "dtheta");
        // These are the (wavelength, weight) pairs in the form _read_data returns them.
        for (auto line : py::reinterpret_borrow<py::sequence>(wavelengths)) {
            auto pair = py::reinterpret_borrow<py::sequence>(line);
            m.instrument.lines.push_back({py::cast<double>(pair[0]), py::cast<double>(pair[1])});
        }
        m.instrument.dLambdaOverLambda = optionalNumber(dLambdaOverLambda, "dlambda_over_lambda", 0.0);
        if (!footprint.empty() && !fit::parseFootprintShape(footprint, &m.instrument.footprint, &error))
            throw py::value_error(error);
        m.hostSide.thetaOffset = optionalNumber(thetaOffset, "theta_offset", 0.0);
        // NAN stands for a value not given, which keeps it apart from a real 0. The offset above
        // needs no such mark, since adding 0 changes nothing.
        m.hostSide.dTheta = optionalNumber(dTheta, "dtheta", NAN);
        m.hostSide.beamWidth = optionalNumber(beamWidth, "beam_width", NAN);
        m.hostSide.sampleLength = optionalNumber(sampleLength, "sample_length", NAN);
    } else if (!footprint.empty() || !thetaOffset.is_none() || !dTheta.is_none() || !dLambdaOverLambda.is_none() ||
               !beamWidth.is_none() || !sampleLength.is_none()) {
        throw py::value_error(m.source + " holds Q, not angles: the instrument's settings apply to angle data "
                              "(read it with tessan.read_data(path, columns=...))");
    }
    fit::Problem problem;
    // m is moved from here, so anything that needs it, such as the error text above, must come
    // earlier. The measurement goes in before the starts, varied parameters and priors, which act
    // on the filled problem; validate comes last to see them all.
    if (!problem.addMeasurement(std::move(m), &error)) throw py::value_error(error);
    setStarts(&problem, initial);
    addVaried(&problem, vary);
    addPriors(&problem, prior);
    if (!problem.validate(&error)) throw py::value_error(error);
    const FitRun run = runFit(problem, settings);
    return fitResultDict(problem, run, settings);
}

// A fit description, read and built by the command line's own code, so that the same
// file gives the same problem, refusals and result as tessan-host fit --problem.
py::dict fitProblem(const std::string& path, const std::string& method, py::handle seed,
                    py::handle population, py::handle maxEvaluations, py::handle threads,
                    py::handle walkers, py::handle steps, py::handle burn, py::handle thin,
                    py::handle globals, const py::dict& prior, const std::string& uncertainty) {
    // Converted while the GIL is still held, and before the file is opened, because these
    // arguments are Python objects.
    FitSettings settings = toFitSettings(method, uncertainty, seed, population, maxEvaluations,
                                         threads, walkers, steps, burn, thin, globals);
    cli::FitDescription description;
    cli::DescribedFit described;
    std::string error;
    bool built = false;
    {
        // Reading and building work on C++ objects alone, so other Python threads may run
        // meanwhile. The outcome leaves the block in built and error, and the exception is raised
        // once the GIL is held again.
        py::gil_scoped_release released;
        // The && stops at the first failure, so error keeps the reader's message and a description
        // that was not read is never built.
        built = cli::readFitDescription(path, &description, &error) &&
                cli::buildDescribedFit(description, &described, &error);
    }
    if (built) {
        // The prior is a Python dict, so it is added after the GIL is back. Validation follows so
        // that it covers the caller's priors along with the file's problem.
        addPriors(&described.problem, prior);
        built = described.problem.validate(&error);
    }
    if (!built) throw py::value_error(error);
    // The file's globals, then the caller's in their place.
    std::map<std::string, double> merged(description.globals.begin(), description.globals.end());
    // Assignment lets the caller win: a file with Vmulrep 10 and a caller with Vmulrep 20 gives
    // 20, while globals named only in the file stay.
    for (const auto& global : settings.globals) merged[global.first] = global.second;
    // Stored back in settings because both the run and the result dict read the globals from
    // there.
    settings.globals = std::move(merged);
    const FitRun run = runFit(described.problem, settings);
    return fitResultDict(described.problem, run, settings);
}

}  // namespace

void bindFit(py::module_& module) {
    // The names pair with fitModel's parameters by position alone; swapping two of the same type
    // would compile and mix up the arguments. None has a default, so the package must pass every
    // one. dtheta_column is the column with the data, dtheta the constant beam divergence.
    module.def("_fit", &fitModel, py::arg("model"), py::arg("q"), py::arg("r"), py::arg("dr"),
               py::arg("dq_column"), py::arg("source"), py::arg("spin_down"), py::arg("vary"),
               py::arg("function"), py::arg("method"), py::arg("q_offset"), py::arg("dq"),
               py::arg("dq_percent"), py::arg("resolution"), py::arg("q_min"), py::arg("q_max"),
               py::arg("unweighted"), py::arg("seed"), py::arg("population"),
               py::arg("max_evaluations"), py::arg("threads"), py::arg("walkers"),
               py::arg("steps"), py::arg("burn"), py::arg("thin"), py::arg("globals"),
               py::arg("prior"), py::arg("uncertainty"),
               py::arg("theta"), py::arg("dtheta_column"), py::arg("wavelengths"), py::arg("footprint"),
               py::arg("beam_width"), py::arg("sample_length"), py::arg("theta_offset"), py::arg("dtheta"),
               py::arg("dlambda_over_lambda"), py::arg("objective"), py::arg("initial"),
               "One measurement (or spin pair) fitted by the fitting library; see tessan.fit.");
    module.def("_fit_problem", &fitProblem, py::arg("path"), py::arg("method"), py::arg("seed"),
               py::arg("population"), py::arg("max_evaluations"), py::arg("threads"),
               py::arg("walkers"), py::arg("steps"), py::arg("burn"), py::arg("thin"),
               py::arg("globals"), py::arg("prior"), py::arg("uncertainty"),
               "A fit description fitted; see tessan.fit_problem.");
}

}  // namespace tessan::python
