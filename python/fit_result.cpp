/*
 * Turns a finished fit into the nested dict that Python receives. fitResultDict walks the
 * problem's parameters, the varied subset, the measurements and the fitted curves, and builds
 * lists that match by position. It reads what runFit has left in FitRun and computes little
 * itself. Sampling output goes through posteriorDict, and NaN statistics become None on the way.
 * Building Python objects needs the GIL, so this runs after the fit has taken it back.
 */
#include "python/fit_result.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fit/results/posterior_summary.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

// NaN stands for "no value" in the library's numbers and becomes None here. Infinities pass
// through as floats, so an unbounded limit of -inf stays -inf.
py::object numberOrNone(double value) {
    return std::isnan(value) ? py::object(py::none()) : py::object(py::float_(value));
}

py::array_t<double> vectorArray(const std::vector<double>& values) {
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

// The copy goes by the vector's own length, not by n, so values must hold n * n numbers, row after
// row. With n = 3, element [1][2] comes from values[5].
py::array_t<double> square(const std::vector<double>& values, size_t n) {
    py::array_t<double> matrix({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)});
    std::copy(values.begin(), values.end(), matrix.mutable_data());
    return matrix;
}

py::tuple interval(const fit::Interval& i) {
    return py::make_tuple(numberOrNone(i.lower), numberOrNone(i.upper));
}

// The summary's statistics by varied parameter, the sampler's settings, and the kept
// chain: positions [kept step][walker][parameter], log-probabilities [kept step][walker].
py::dict posteriorDict(const FitRun& run, const FitSettings& settings) {
    // Burn, thin, walkers and seed come from the settings, while the step count and array sizes
    // come from the chain itself, which records what was run.
    const fit::EnsembleOptions& o = settings.sampling.ensemble;
    const fit::EnsembleChain& chain = run.sampling.run.chain;
    const fit::PosteriorSummary& posterior = run.sampling.posterior;
    py::list median, interval68, interval95, tau, reliable;
    for (const fit::ParameterPosterior& p : posterior.parameters) {
        median.append(numberOrNone(p.median));
        interval68.append(interval(p.interval68));
        interval95.append(interval(p.interval95));
        tau.append(numberOrNone(p.autocorrelation.steps));
        reliable.append(p.autocorrelation.reliable);
    }
    // These step numbers both index the chain below and are returned as kept_steps, so row i of
    // the arrays belongs to chain step kept[i].
    const std::vector<int64_t> kept = fit::keptSteps(chain, o.burn, o.thin);
    const auto steps = static_cast<py::ssize_t>(kept.size());
    const auto walkers = static_cast<py::ssize_t>(chain.walkers);
    const auto parameters = static_cast<py::ssize_t>(chain.parameters);
    py::array_t<double> positions({steps, walkers, parameters});
    py::array_t<double> logProbability({steps, walkers});
    // The two pointers run straight through the arrays' row-major memory, so the loops must nest
    // as the shapes do: step, then walker, then parameter. With 2 kept steps, 3 walkers and 4
    // parameters, x advances by 24 numbers and lp by 6.
    double* x = positions.mutable_data();
    double* lp = logProbability.mutable_data();
    for (int64_t step : kept) {
        for (int w = 0; w < chain.walkers; ++w) {
            // copy_n returns the position after the last number written, which is where the next
            // walker's parameters start.
            x = std::copy_n(chain.position(step, w), chain.parameters, x);
            *lp++ = chain.logProbabilityAt(step, w);
        }
    }
    py::dict d;
    d["median"] = median;
    d["interval68"] = interval68;
    d["interval95"] = interval95;
    d["autocorrelation_time"] = tau;
    d["autocorrelation_reliable"] = reliable;
    d["walkers"] = o.walkers;
    d["steps"] = chain.steps;
    d["burn"] = o.burn;
    d["thin"] = o.thin;
    d["seed"] = o.seed;
    d["acceptance_fraction"] = numberOrNone(run.sampling.run.acceptanceFraction);
    d["samples"] = posterior.samples;
    d["warning"] = posterior.warning;
    d["kept_steps"] = kept;
    d["chain"] = positions;
    d["log_probability"] = logProbability;
    return d;
}

}  // namespace

py::dict fitResultDict(const fit::Problem& problem, const FitRun& run, const FitSettings& settings) {
    const fit::Summary& summary = run.summary;
    py::list names, units, lower, upper, varied;
    // One entry per parameter, fixed ones included, in the problem's order. The lists made from
    // summary.varied further down are shorter and must not be indexed with these positions.
    for (const fit::Parameter& p : problem.parameters()) {
        names.append(p.name);
        units.append(p.unit);
        varied.append(p.varied);
        lower.append(numberOrNone(p.lower));
        upper.append(numberOrNone(p.upper));
    }
    py::list variedNames, sigma, sigmaScaled, sigmaHessian, atBound, notDetermined;
    // A vector that was not filled, or is too short, gives None instead of a read past its end.
    const auto entry = [](const std::vector<double>& v, size_t k) {
        return k < v.size() ? numberOrNone(v[k]) : py::object(py::none());
    };
    // summary.varied holds indices into the problem's parameters, and the sigmas are indexed by k.
    // With varied = {0, 3}, sigma[1] belongs to parameter 3.
    for (size_t k = 0; k < summary.varied.size(); ++k) {
        variedNames.append(problem.parameters()[summary.varied[k]].name);
        // Unweighted, sigma itself means nothing: only the scaled one is given.
        sigma.append(summary.unweighted ? py::object(py::none()) : entry(summary.sigma, k));
        sigmaScaled.append(entry(summary.sigmaScaled, k));
        sigmaHessian.append(entry(summary.sigmaHessian, k));
        // Unlike the sigmas, atBound is read without a length check, so it must have an entry for
        // each varied parameter.
        atBound.append(static_cast<bool>(summary.atBound[k]));
        notDetermined.append(k < summary.notDetermined.size() && summary.notDetermined[k]);
    }
    py::dict priors;
    for (const fit::Parameter& p : problem.parameters()) {
        // Only parameters with a prior get a key, so the dict is empty when none was given.
        if (p.prior.given()) priors[py::str(p.name)] = py::make_tuple(p.prior.mean, p.prior.sd);
    }
    py::list labels, coefficients, datasets;
    for (size_t m = 0; m < problem.measurements().size(); ++m) {
        labels.append(problem.measurements()[m].label);
        // Relies on fittedCurves having stored one coefficient vector per measurement, including
        // those that join the previous one and have no curve of their own.
        coefficients.append(vectorArray(run.coefficients[m]));
    }
    for (const FittedCurve& curve : run.curves) {
        py::dict d;
        d["label"] = curve.label;
        d["data"] = curve.source;
        // Counts the points inside the Q window, so it can be smaller than the length of q and
        // model_curve, which cover every measured point. The χ² is divided by this count: 12 over
        // 8 points gives 1.5.
        d["points"] = curve.points;
        d["chi2_per_point"] = curve.chi2 / static_cast<double>(curve.points);
        d["measurement"] = curve.measurement;
        d["q"] = vectorArray(curve.q);
        d["model_curve"] = vectorArray(curve.model);
        datasets.append(d);
    }

    const size_t k = summary.varied.size();
    py::dict result;
    // The first measurement's function names the whole fit, so the problem must have at least one
    // measurement.
    result["function"] = std::string(problem.measurements()[0].function->name);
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
    result["sigma_scaled"] = sigmaScaled;
    // Without Hessian sigmas the key holds a single None, not a list of None, so a caller can tell
    // "not computed" from "no value for this parameter".
    result["sigma_hessian"] = summary.sigmaHessian.empty() ? py::object(py::none()) : py::object(sigmaHessian);
    result["at_bound"] = atBound;
    result["not_determined"] = notDetermined;
    result["unweighted"] = summary.unweighted;
    result["priors"] = priors;
    // Both matrices have one row and column per varied parameter, in the order of varied_names.
    result["covariance"] = square(summary.covariance, k);
    result["correlation"] = square(summary.correlation, k);
    result["labels"] = labels;
    result["coefficients"] = coefficients;
    result["datasets"] = datasets;
    // sampled stays false when the sampler did not start or failed, so method "mcmc" can also give
    // None here.
    result["posterior"] = run.sampled ? py::object(posteriorDict(run, settings)) : py::object(py::none());
    return result;
}

}  // namespace tessan::python
