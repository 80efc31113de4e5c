// The only file that includes the JSON library.
#include <nlohmann/json.hpp>

#include <cmath>

#include "formats/fit_report.h"
#include "fit/results/log_objective.h"

namespace tessan::cli {

namespace {

// JSON has no NaN or infinity, so a value that is not finite goes out as null. The computed
// figures of the report pass through here, which lets a caller hand over a result that could not
// be worked out without testing it first.
nlohmann::ordered_json numberOrNull(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// An empty string counts as absent and becomes null, so a reader need not treat "" as a special
// case.
nlohmann::ordered_json textOrNull(const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

nlohmann::ordered_json smearingJson(const CurveSetup& setup) {
    nlohmann::ordered_json json;
    json["source"] = smearingName(setup.smearing);
    json["value"] = numberOrNull(setup.resolution);
    // The convention is null when there is no smearing, whatever setup.convention holds; otherwise
    // Sigma gives "sigma" and any other kind "fwhm".
    json["resolution"] = setup.smearing == SmearingSource::None ? nlohmann::ordered_json(nullptr)
                         : setup.convention == ResolutionKind::Sigma ? nlohmann::ordered_json("sigma")
                                                                     : nlohmann::ordered_json("fwhm");
    json["column"] = textOrNull(setup.column);
    json["text"] = smearingText(setup);
    return json;
}

// A limit that is not finite is written as null. The two counts belong together: 80 points inside
// the window out of 100 give "points": 80, "of": 100.
nlohmann::ordered_json windowJson(const CurveSetup& setup) {
    nlohmann::ordered_json json;
    json["min"] = numberOrNull(setup.qMin);
    json["max"] = numberOrNull(setup.qMax);
    json["points"] = setup.inside;
    json["of"] = setup.total;
    return json;
}

}  // namespace

// Needs report.problem and report.summary set, and report.posterior.options as well whenever
// report.posterior.summary is set, since they are dereferenced without a test. Keys appear in the
// order they are first assigned, because ordered_json keeps insertion order, so moving a line here
// moves a key in the output.
std::string fitReportJson(const FitReport& report) {
    const fit::Problem& problem = *report.problem;
    const fit::Summary& s = *report.summary;
    nlohmann::ordered_json json;
    json["function"] = report.function;
    json["data"] = report.dataName;
    json["method"] = s.method;
    json["points"] = s.points;
    json["evaluations"] = s.evaluations;
    json["seconds"] = s.seconds;
    json["threads"] = s.threads;
    json["chi2_per_point"] = numberOrNull(s.chi2PerPoint());
    json["reduced_chi2"] = numberOrNull(s.reducedChi2());
    json["stopped"] = fit::stopReasonText(s.stop);
    json["message"] = s.message;
    json["resolution"] = report.resolution == fit::Resolution::Sigma ? "sigma" : "fwhm";
    json["unweighted"] = s.unweighted;
    json["objective"] = fit::fitsLogarithm(problem) ? "log" : "chi2";
    json["log_left_out"] = fit::logPointsLeftOut(problem);
    // With a single setup the smearing and window stand at the top level; with several they could
    // not be told apart there and appear only in the entries of "datasets" below.
    if (report.setups.size() == 1) {
        json["smearing"] = smearingJson(report.setups[0]);
        json["q_window"] = windowJson(report.setups[0]);
    }
    // Created as an explicit object and array, so that a problem without parameters gives {} and
    // [] rather than null.
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    nlohmann::ordered_json variedNames = nlohmann::ordered_json::array();
    for (size_t i = 0; i < problem.parameters().size(); ++i) {
        const fit::Parameter& p = problem.parameters()[i];
        nlohmann::ordered_json entry;
        // Without fitted values the parameter's own value stands in. When s.values is not empty it
        // is indexed by parameter, held ones included, unlike the arrays indexed by k below.
        entry["value"] = numberOrNull(s.values.empty() ? p.value : s.values[i]);
        // Set first so that the key exists for held parameters too and keeps its place after
        // "value"; the loop below overwrites it for a varied one.
        entry["sigma"] = nullptr;
        entry["varied"] = p.varied;
        // Bounds mean something only for a varied parameter. They skip numberOrNull, but an
        // infinite bound still comes out as null, since the library dumps non-finite numbers that
        // way.
        entry["lower"] = p.varied ? nlohmann::ordered_json(p.lower) : nlohmann::ordered_json(nullptr);
        entry["upper"] = p.varied ? nlohmann::ordered_json(p.upper) : nlohmann::ordered_json(nullptr);
        entry["unit"] = p.unit;
        // The nested braces build an object with one key, such as {"normal": [10.0, 0.5]} for a
        // mean of 10 and an sd of 0.5.
        entry["prior"] = p.prior.given()
                             ? nlohmann::ordered_json{{"normal", {p.prior.mean, p.prior.sd}}}
                             : nlohmann::ordered_json(nullptr);
        // Looks up the position k of parameter i among the varied ones, since sigma, atBound and
        // the posterior are indexed by k. With s.varied = {0, 2}, parameter 2 takes sigma[1]. A
        // held parameter matches nothing, so its entry lacks the keys added here, from
        // "sigma_scaled" on.
        for (size_t k = 0; k < s.varied.size(); ++k) {
            if (s.varied[k] != i) continue;
            // Unweighted, sigma itself means nothing: only the scaled one is given.
            entry["sigma"] = s.unweighted ? nlohmann::ordered_json(nullptr) : numberOrNull(s.sigma[k]);
            entry["sigma_scaled"] =
                k < s.sigmaScaled.size() ? numberOrNull(s.sigmaScaled[k]) : nlohmann::ordered_json(nullptr);
            // The key is left out altogether, not set to null, when no Hessian sigmas were
            // computed.
            if (!s.sigmaHessian.empty()) entry["sigma_hessian"] = numberOrNull(s.sigmaHessian[k]);
            entry["at_bound"] = static_cast<bool>(s.atBound[k]);
            entry["not_determined"] = k < s.notDetermined.size() && s.notDetermined[k];
            if (report.posterior.summary != nullptr && k < report.posterior.summary->parameters.size()) {
                const fit::ParameterPosterior& post = report.posterior.summary->parameters[k];
                const auto pair = [](const fit::Interval& v) {
                    return nlohmann::ordered_json::array({numberOrNull(v.lower), numberOrNull(v.upper)});
                };
                entry["median"] = numberOrNull(post.median);
                entry["interval68"] = pair(post.interval68);
                entry["interval95"] = pair(post.interval95);
                entry["autocorrelation_time"] = numberOrNull(post.autocorrelation.steps);
            }
        }
        // Names are the keys, so they must be unique: a second parameter of the same name would
        // replace the first.
        parameters[p.name] = entry;
    }
    // Follows the order of s.varied, which is also the order of the rows and columns of
    // "correlation".
    for (size_t i : s.varied) variedNames.push_back(problem.parameters()[i].name);
    json["parameters"] = parameters;
    json["varied_names"] = variedNames;
    nlohmann::ordered_json correlation = nlohmann::ordered_json::array();
    const size_t n = s.varied.size();
    // The size test sits in the loop condition, so a matrix that is missing or not n x n leaves an
    // empty array instead of being read out of range.
    for (size_t a = 0; a < n && s.correlation.size() == n * n; ++a) {
        nlohmann::ordered_json row = nlohmann::ordered_json::array();
        // The matrix is stored row by row: with n = 3, row 1 and column 2 are at index 1 * 3 + 2 =
        // 5.
        for (size_t b = 0; b < n; ++b) row.push_back(numberOrNull(s.correlation[a * n + b]));
        correlation.push_back(row);
    }
    json["correlation"] = correlation;
    if (!report.datasets.empty()) {
        nlohmann::ordered_json datasets = nlohmann::ordered_json::array();
        // Setups are matched to datasets by index, which holds only when there are as many of one
        // as of the other; otherwise the entries go without smearing and window.
        const bool setups = report.setups.size() == report.datasets.size();
        for (size_t i = 0; i < report.datasets.size(); ++i) {
            const DatasetFit& d = report.datasets[i];
            nlohmann::ordered_json entry;
            entry["label"] = d.label;
            entry["data"] = d.data;
            entry["points"] = d.points;
            // The cast makes this a floating-point division, so a dataset without points gives a
            // value that is not finite, and hence null, rather than an integer division by zero.
            entry["chi2_per_point"] = numberOrNull(d.chi2 / static_cast<double>(d.points));
            if (setups) {
                entry["smearing"] = smearingJson(report.setups[i]);
                entry["q_window"] = windowJson(report.setups[i]);
            }
            datasets.push_back(entry);
        }
        json["datasets"] = datasets;
    }
    if (report.posterior.summary != nullptr) {
        const fit::EnsembleOptions& o = *report.posterior.options;
        nlohmann::ordered_json sampler;
        sampler["walkers"] = o.walkers;
        sampler["steps"] = report.posterior.steps;
        sampler["burn"] = o.burn;
        sampler["thin"] = o.thin;
        sampler["seed"] = o.seed;
        sampler["acceptance_fraction"] = numberOrNull(report.posterior.acceptanceFraction);
        sampler["samples"] = report.posterior.summary->samples;
        sampler["warning"] = report.posterior.summary->warning;
        json["sampler"] = sampler;
    }
    // The strings must be valid UTF-8, as dump throws on anything else.
    return json.dump(2) + "\n";
}

}  // namespace tessan::cli
