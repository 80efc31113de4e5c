/*
 * Runs a fit description that holds a series by translating it into the options of the series
 * command. The description supplies the model, parameters and files, while a copy of the command
 * line's options keeps the method and outputs. The merged options pass the series' combination
 * check before the run starts.
 */
#include "cli/commands/described_series.h"

#include "cli/commands/misuse.h"
#include "cli/commands/series_fit.h"
#include "formats/fit_description.h"

namespace tessan::cli {

std::optional<int> runDescribedSeries(const FitOptions& options, std::ostream& out, std::ostream& err) {
    FitDescription description;
    std::string error;
    // The error is dropped on purpose: an empty result sends the caller on to the fit of
    // descriptions, which reads the file again and reports it.
    if (!readFitDescription(options.problemFile, &description, &error)) return std::nullopt;
    if (!description.series) {
        if (options.series.strict)
            return reportMisuse(err, "fit", "--strict belongs to a series; " + options.problemFile +
                                                " describes measurements");
        return std::nullopt;
    }
    const DescribedSeries& s = *description.series;
    FitOptions series = options;
    series.problemFile.clear();
    series.modelFile = description.modelFile;
    series.sampleFile = description.sampleFile;
    // Seen as the description says, as a description's fit of measurements sees it.
    series.probe = ProbeOptions{};
    series.probe.probe = description.probe;
    series.probe.energy = description.energy;
    series.probe.wavelength = description.wavelength;
    series.function = description.function;
    // Tells a function the description wrote down from one it left out, as line numbers of written
    // entries are above 0.
    series.functionGiven = description.functionLine > 0;
    series.globals = description.globals;
    series.globals.insert(series.globals.end(), options.globals.begin(), options.globals.end());
    // The description's priors first: a --prior of the same name replaces one.
    series.priors.clear();
    for (const DescribedParameter& p : description.parameters)
        if (p.hasPrior) series.priors.push_back({p.name, p.priorMean, p.priorSd});
    series.priors.insert(series.priors.end(), options.priors.begin(), options.priors.end());
    // One parameter can feed both lists: value 5 with bounds 1 to 9 adds a set value and a varied
    // bound. The bound and its origin are added together and must stay in the same order.
    for (const DescribedParameter& p : description.parameters) {
        const std::string origin = description.at(p.line);
        if (p.value) series.series.setValues.push_back({p.name, *p.value, origin});
        if (p.varied) {
            series.varied.push_back({p.name, p.lower, p.upper});
            series.series.variedOrigins.push_back(origin);
        }
    }
    series.qMin = s.qMin;
    series.qMax = s.qMax;
    series.qOffset = s.qOffset;
    series.dq = s.dq;
    series.dqPercent = s.dqPercent;
    // Back to the words of the option, which the options hold as text.
    if (s.resolution) series.resolution = *s.resolution == ResolutionKind::Sigma ? "sigma" : "fwhm";
    series.unweighted = s.unweighted;
    SeriesOptions& so = series.series;
    so.files = s.files;
    so.values = s.values;
    so.valuesGiven = s.valuesGiven;
    so.key = s.key;
    so.regex = s.regex;
    // One word becomes two flags; a start that is neither word leaves both false.
    so.warmStart = s.start == "warm";
    so.independent = s.start == "independent";
    so.shared = s.shared;
    // Either side can ask for strictness, and neither can switch off the other's.
    so.strict = s.strict || options.series.strict;
    // Checked on the merged options, because a clash may arise from the description and the
    // command line together.
    if (std::string why = seriesCombinationProblem(series); !why.empty()) return reportMisuse(err, "fit", why);
    return runSeriesFit(series, out, err);
}

}  // namespace tessan::cli
