/*
 * Adds the options for fitting a series of files to a command line and decides which combinations
 * of them are refused. declareSeriesOptions ties each option to a field of one SeriesOptions,
 * written directly or through a small callback. Once parsing has filled the fields,
 * seriesCombinationProblem reads them together with the other fit options and returns the text of
 * the first conflict it meets, or an empty string. It changes nothing itself, so the caller has to
 * act on the returned text. The limits on counts and the wording of the joint-fit refusals come
 * from the fit headers.
 */
#include "cli/commands/series_options.h"

#include <cmath>

#include "cli/commands/command_line.h"
#include "cli/commands/fit_options.h"
#include "formats/number_text.h"
#include "fit/methods/joint_series_refusals.h"
#include "fit/problem/count_limits.h"

namespace tessan::cli {

// Plain text that no code here reads: a change to a default, an exit status or a table column
// needs the matching change in these lines.
const char kSeriesHelp[] =
    "A series (--series FILE...): one fit per file, of the same --model or --sample with\n"
    "the same varied parameters, such as the curves of a kinetic or temperature run.\n"
    "--warm-start (default) starts each fit from the previous fit's values, in the order\n"
    "given; --independent starts every fit from the model's values and runs the fits at\n"
    "once, one per thread (--threads). Each curve's series value comes from\n"
    "--series-values (one per file), from --series-key, a dotted path into each ORSO\n"
    "header (a number, a quantity's magnitude, or a timestamp, given in seconds after the\n"
    "earliest), or from --series-regex, matched against each file's name (its group, or\n"
    "the whole match). -o writes the CSV table (file, series_value, every varied\n"
    "parameter and its sigma, chi2_per_point, status, message; standard output without\n"
    "-o), --report the JSON report with one entry per curve, --plot each varied parameter\n"
    "against the series value. A file that cannot be read and a fit that fails or stops\n"
    "at its limit are marked in the table and the series goes on; --strict stops at the\n"
    "first (exit 2 for a file, 3 for a fit). --shared NAME... fits those varied\n"
    "parameters once for all curves and the others per curve, as one problem; unlike a\n"
    "--problem file, a series shares only the names given. --max-evaluations counts per\n"
    "curve (a joint fit may use that many times the curves). A fit description takes the\n"
    "same series in place of its measurements (series: files, values | key | regex,\n"
    "start, shared, strict, and the curve settings q-min ... unweighted); see the README.\n";

// The bindings and callbacks keep the options pointer, so the struct must stay alive until the
// command line has been parsed.
void declareSeriesOptions(CommandLine& line, SeriesOptions* options) {
    // The -1 accepts as many values as follow the option, and take_all gathers those of a repeated
    // option: --series a --series b c gives three files.
    line.values("--series", -1, "FILE...",
                [options](const std::vector<std::string>& files) { options->files = files; },
                "fit each file of a series with the same model and --vary (any\n"
                "number of data files, in the order of the series)")
        ->take_all()
        ->allow_extra_args(true);
    line.values("--series-values", -1, "V...",
                [options](const std::vector<std::string>& texts) {
                    // Kept apart from the vector so that the combination check can count this
                    // option as a source of series values without looking at the values.
                    options->valuesGiven = true;
                    options->values.clear();
                    for (const std::string& text : texts) {
                        double value = 0;
                        // The isfinite test stops an infinity or a NaN that parses as a number;
                        // the exception makes parsing fail with this message.
                        if (!parseNumber(text, &value) || !std::isfinite(value))
                            throw CLI::ValidationError("--series-values needs finite numbers, not '" +
                                                       text + "'");
                        options->values.push_back(value);
                    }
                },
                "the series value of each file, in the same order")
        ->take_all()
        ->allow_extra_args(true);
    line.text("--series-key", &options->key, "KEY",
              "the series value from each ORSO header, a dotted path such as\n"
              "data_source.sample.sample_parameters.temperature");
    line.text("--series-regex", &options->regex, "RE",
              "the series value from each file's name: the number its group\n"
              "(or the whole match) matches, e.g. 'T(\\d+)K'");
    // Warm start and independent are two flags rather than one, so that an explicit --warm-start
    // can be told from the default: --shared is refused with the first but not with the second.
    line.flag("--warm-start", &options->warmStart,
              "start each fit of a series from the previous one's values (default)");
    line.flag("--independent", &options->independent,
              "start every fit of a series from the model, the fits at once");
    line.values("--shared", -1, "NAME...",
                [options](const std::vector<std::string>& names) { options->shared = names; },
                "varied parameters fitted once for all curves of a series; the\n"
                "others are fitted per curve")
        ->take_all()
        ->allow_extra_args(true);
    line.flag("--strict", &options->strict,
              "stop a series at the first file that cannot be read or fit that\n"
              "does not converge");
}

// The order of the tests decides which message appears when several conflicts are present, since
// the first one found is returned.
std::string seriesCombinationProblem(const FitOptions& options) {
    const SeriesOptions& s = options.series;
    // Counts the ways used to give series values: --series-values 1 2 with --series-key a.b makes
    // 2, which is refused further down.
    const int sources = int(s.valuesGiven) + int(!s.key.empty()) + int(!s.regex.empty());
    if (!s.given()) {
        // A description's series takes --strict from the command line.
        const bool strictOfDescription = s.strict && !options.problemFile.empty();
        // With --problem and --strict but no --series, sources is 0 and strictOfDescription is
        // true, so the test fails and the options pass. The same --strict without --problem is
        // refused.
        if (sources > 0 || s.warmStart || s.independent || !s.shared.empty() ||
            (s.strict && !strictOfDescription))
            return "--series-values, --series-key, --series-regex, --warm-start, --independent, "
                   "--shared and --strict belong to --series FILE...";
        return "";
    }
    if (!options.problemFile.empty())
        return "--series and --problem are two descriptions of the data; put the series in "
               "the description (series:) or give it as --series with --model";
    if (!options.dataFile.empty())
        return "--series names the data files; give no --data with it";
    if (options.function == "Tessan_bmagAll")
        return "a series fits single curves; Tessan_bmagAll fits spin pairs";
    // The upper end is enough here: an empty list has already returned above.
    if (s.files.size() > fit::kSeriesCurveRange.highest)
        return fit::countOutOfRange("the files of --series", fit::kSeriesCurveRange,
                                    std::to_string(s.files.size()));
    if (sources > 1)
        return "--series-values, --series-key and --series-regex are three ways to give the "
               "series values; use one of them";
    if (s.warmStart && s.independent)
        return "--warm-start and --independent are two ways to start the fits; use one of them";
    // A joint fit solves all curves as one problem, so there is no previous fit to start from and
    // no separate fits to run at once.
    if (!s.shared.empty() && (s.warmStart || s.independent))
        return fit::jointWithSeparateFits("--shared", "--warm-start and --independent");
    // Refuses every method but lm, so mcmc with --shared gets this message and not the one below.
    if (!s.shared.empty() && options.method != "lm")
        return fit::jointByOtherMethod("--shared", "--method " + options.method);
    if (options.method == "mcmc") return "--method mcmc samples one fit; a series is fitted by lm or de";
    // When both save options are given, the message names --save-model.
    if (!options.saveModel.empty() || !options.saveSample.empty())
        return std::string(options.saveModel.empty() ? "--save-sample writes one sample"
                                                     : "--save-model writes one model") +
               "; a series' fitted values are in its table (-o) and report (--report)";
    // An unset thread count passes. The cast to an unsigned type also turns a negative count into
    // a huge one, which is over the limit.
    if (options.threads && uint64_t(*options.threads) > fit::threadRange().highest)
        return fit::countOutOfRange("--threads", fit::threadRange(), std::to_string(*options.threads));
    return "";
}

}  // namespace tessan::cli
