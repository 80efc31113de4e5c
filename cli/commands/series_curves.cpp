/*
 * Turns the files of a series into fit problems that differ only in their data. A CurveModel
 * closure holds the model and is called once per file; checkSeriesModel first runs it on made-up
 * data, so that an error common to all files is reported once, and readSeries then runs it on each
 * file read. Failures of single files stay in their SeriesCurve, and series values are adjusted
 * only after the last file.
 */
#include "cli/commands/series_curves.h"

#include <cmath>

#include "cli/commands/fit_priors.h"
#include "cli/commands/sample_input.h"
#include "formats/text_file.h"
#include "fit/methods/joint_series.h"
#include "fit/methods/joint_series_refusals.h"

namespace tessan::cli {

namespace {

// Either model: `coefficientModel` null for a plain coefficient wave.
CurveModel curvesOf(const FitOptions& options, const fit::FitFunction* function,
                    std::vector<double> coefficients, ModelHostSide modelSide,
                    std::shared_ptr<const fit::CoefficientModel> coefficientModel,
                    std::string modelSource) {
    // The closure is called again for each file, so the captured wave is copied into every
    // Measurement and must not be moved out. `options` is held by reference and read at each call,
    // not when the closure is made.
    return [&options, function, coefficients = std::move(coefficients), modelSide,
            coefficientModel = std::move(coefficientModel), modelSource = std::move(modelSource)](
               const MeasuredData& data, const std::string& source, fit::Problem* problem,
               std::string* error) {
        ModelHostSide commandLine;
        commandLine.qOffset = options.qOffset;
        commandLine.dQ = options.dq;
        commandLine.dQPercent = options.dqPercent;
        // Left unset when the option is absent, so that the merge can tell "not given" from a
        // chosen kind and keep the model's own.
        if (!options.resolution.empty())
            commandLine.resolution =
                options.resolution == "sigma" ? fit::Resolution::Sigma : fit::Resolution::Fwhm;
        fit::Measurement m;
        m.function = function;
        m.coefficients = coefficients;
        m.coefficientModel = coefficientModel;
        m.hostSide = mergedHostSide(modelSide, commandLine);
        m.q = data.q;
        m.r = data.r;
        m.dr = data.dr;
        m.dq = data.dq;
        m.lines = data.lines;
        m.source = source;
        m.modelSource = modelSource;
        // Each end of the window is chosen separately: with options.qMin 0.02, modelSide.qMin 0.01
        // and only modelSide.qMax set, the window starts at 0.02 and ends at the model's qMax.
        // With neither given, the Measurement's default stays.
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
        // The first origins.size() bounds carry their own error prefix and later ones came from
        // --vary: with two origins, a failure of the third bound starts with "--vary ".
        for (size_t k = 0; k < options.varied.size(); ++k) {
            const VariedBound& bound = options.varied[k];
            if (!problem->vary(bound.name, bound.lower, bound.upper, error)) {
                *error = (k < origins.size() ? origins[k] : "--vary ") + *error;
                return false;
            }
        }
        // validate() comes last because it has to see the values, bounds and priors set above.
        return applyPriorOptions(options.priors, problem, error) && problem->validate(error);
    };
}

}  // namespace

CurveModel modelFileCurves(const FitOptions& options, const fit::FitFunction* function,
                           std::vector<double> coefficients, ModelHostSide modelSide) {
    return curvesOf(options, function, std::move(coefficients), modelSide, nullptr, options.modelFile);
}

CurveModel sampleCurves(const FitOptions& options, const fit::FitFunction* function,
                        std::shared_ptr<const sample::CompiledSample> sample) {
    // The wave and host side are read out first, since `sample` is moved away in the call below.
    std::vector<double> coefficients = sample->coefficients();
    const ModelHostSide side = sampleHostSide(*sample);
    return curvesOf(options, function, std::move(coefficients), side, std::move(sample), options.sampleFile);
}

namespace {

// A curve of the model at 1 000 Q: what fails with it fails for every file.
MeasuredData probeData() {
    // Q runs from 0.005 to 0.3047 (0.005 + 0.0003 * 999). dr is filled so that the refusal of data
    // without dR cannot fire here; it depends on each file.
    MeasuredData data;
    for (int i = 0; i < 1000; ++i) {
        data.q.push_back(0.005 + 0.0003 * i);
        data.r.push_back(1.0);
        data.dr.push_back(1.0);
    }
    return data;
}

}  // namespace

bool checkSeriesModel(const CurveModel& model, const std::string& modelSource,
                      const std::vector<std::string>& shared, std::string* error) {
    fit::Problem probe;
    if (!model(probeData(), modelSource, &probe, error) || !fit::checkSharedNames(probe, shared, error))
        return false;
    // checkSharedNames has accepted these names by now, which the cast of indexOf to an unsigned
    // index relies on.
    for (const std::string& name : shared) {
        if (probe.parameters()[static_cast<size_t>(probe.indexOf(name))].prior.given()) {
            *error = fit::jointSharedPrior("the prior on " + name);
            return false;
        }
    }
    return true;
}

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
        // Indexing s.values by file relies on the count check runSeriesFit makes before calling
        // this.
        curve.value.value = s.valuesGiven ? s.values[c] : std::nan("");
        std::string text;
        bool ok = true;
        // Each step runs only if the one before succeeded, so curve.error keeps the first reason.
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
        // Failed files are appended too, keeping curve c in step with s.files[c] and giving it a
        // row in the table.
        curves->push_back(std::move(curve));
    }
    // The earliest timestamp is known only after the last file, hence a second pass. Stamps 30 s
    // apart become 0 and 30. A curve whose header was read but whose problem failed still takes
    // part.
    std::vector<HeaderValue> values;
    for (const SeriesCurve& curve : *curves) values.push_back(curve.value);
    relativeToFirstTimestamp(&values);
    for (size_t c = 0; c < curves->size(); ++c) (*curves)[c].value = values[c];
    return true;
}

}  // namespace tessan::cli
