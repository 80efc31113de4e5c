/*
 * Turns the arguments after "reflect" into one ReflectOptions, or into an exit status when the
 * command should stop. parseReflectOptions ties each option to a field of a local struct and lets
 * CommandLine fill it, with takeQRange reading the one option that has three values. It then
 * settles what depends on several options together: the shared probe settings, an ORSO sample that
 * doubles as the data, and the reading of the resolution. combinationProblem judges that final
 * state, so it has to run after those steps. The caller's struct is assigned last and stays
 * untouched when the parse ends early.
 */
#include "cli/commands/reflect_options.h"

#include "cli/commands/command_line.h"
#include "cli/commands/sample_input.h"
#include "cli/commands/instrument_options.h"
#include "cli/model/reflect_functions.h"
#include "formats/number_text.h"
#include "cli/plots/plot_format.h"
#include "fit/problem/choice_check.h"
#include "fit/problem/host_side_check.h"

namespace tessan::cli {

namespace {

const char kAbout[] =
    "usage: tessan-host reflect [--model FILE | --sample FILE [--probe neutron|xray]\n"
    "                           [--energy KEV | --wavelength A] [--no-absorption]]\n"
    "                           [--data FILE | --q-range QMIN QMAX N [--log]]\n"
    "                           [--function NAME] [--set NAME=VALUE]... [-o FILE]\n"
    "                           [--plot FILE [--rq4]] [--resolution fwhm|sigma]\n"
    "                           [--q-offset V] [--dq V | --dq-percent P] [--q-min Q]\n"
    "                           [--q-max Q] [--plugin PATH]\n"
    "                           [--columns LIST (--wavelength A | --energy KEV | --wavelengths L:W,...)\n"
    "                            [--footprint SHAPE --beam-width MM --sample-length MM]\n"
    "                            [--theta-offset DEG] [--dtheta DEG] [--plot-axis 2theta]]\n"
    "\n"
    "Computes the reflectivity of a film with one of the plug-in's functions, compares it\n"
    "with measured data when --data is given, and writes the result as a table and,\n"
    "with --plot, as a picture.\n";

const char kFooter[] =
    "Options take their value as '--name VALUE' or '--name=VALUE'.\n"
    "\n"
    "The table starts with a header line naming its columns: Q, the model (R_model; R_up\n"
    "R_down; or Re_r), and with data R, dR and the residual (R - R_model)/dR. With data,\n"
    "chi^2 per point, sum(((R - R_model)/dR)^2)/n, goes to standard error. Output files\n"
    "appear whole or not at all.\n"
    "\n"
    "Exit status: 0 success; 1 the plug-in failed (out of memory), or a result could not\n"
    "be written; 2 bad usage or input.\n"
    "\n"
    "examples:\n"
    "  tessan-host reflect --plot reflectivity.svg\n"
    "  tessan-host reflect --model film.txt --data measured.ort -o fit.txt --plot fit.svg\n"
    "  tessan-host reflect --model film.txt --q-range 0.005 0.5 400 --log --rq4 --plot rq4.svg\n"
    "  tessan-host reflect --function Tessan_bmagAll --model magnetic.txt -o spins.itx\n"
    "  tessan-host reflect --sample film.yaml --probe xray --energy 8.048 --plot xray.svg\n";

// --q-range QMIN QMAX N as typed.
void takeQRange(const std::vector<std::string>& values, ReflectOptions* options) {
    // Only the form is checked here. Whether the range makes sense is left to qRangeProblem after
    // the parse, when --log is known too, wherever it stood on the command line.
    QRange& range = options->qRange;
    // The size test comes first so that the indexing stays in bounds. A failure in the second or
    // third value leaves the range partly written, which does no harm because the struct is then
    // never copied to the caller.
    if (values.size() != 3 || !parseNumber(values[0], &range.min) ||
        !parseNumber(values[1], &range.max) || !parseCount(values[2], &range.points)) {
        std::string typed;
        // Joins what was typed with single spaces for the message: 0.01, x and 50 give '0.01 x
        // 50'.
        for (const std::string& value : values) typed += (typed.empty() ? "" : " ") + value;
        throw CLI::ValidationError(
            "--q-range needs QMIN QMAX N (two numbers and a count), not '" + typed + "'");
    }
    // The range has usable defaults, so its values alone cannot tell whether one was typed.
    options->hasQRange = true;
}

// "FUNCTIONS: entry entry ..." wrapped to the help's width, two more spaces in.
std::string layoutHelp(const std::string& functions, CoefficientLayout layout) {
    // Greedy wrapping: a word joins the line while the line, the word and one space come to at
    // most 62. After 50 characters a word of 11 still fits (62), one of 12 starts a new line (63).
    constexpr size_t kWidth = 62;
    std::string text = functions + ":", line;
    std::string words = layoutSummary(layout);
    size_t at = 0;
    while (at < words.size()) {
        size_t end = words.find(' ', at);
        // The last word has no space after it. Ending it at the text's size puts `at` one past the
        // end, which stops the loop.
        if (end == std::string::npos) end = words.size();
        std::string word = words.substr(at, end - at);
        if (line.size() + word.size() + 1 > kWidth) {
            text += "\n  " + line;
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    // The loop writes a line only when the next word overflows it, so the last one is still
    // waiting here. The final newline lets the next layout's text follow directly.
    return text + "\n  " + line + "\n";
}

// What no single option can tell; empty when nothing is wrong.
std::string combinationProblem(const ReflectOptions& options) {
    // The first problem found is the one reported. The option names are passed along because the
    // check itself knows only the three values.
    if (std::string why = fit::hostSideProblem(options.qOffset, options.dq, options.dqPercent,
                                               {"--q-offset", "--dq", "--dq-percent"});
        !why.empty())
        return why;
    // Also met without a typed --data: an .ort sample that serves as its own data makes --log an
    // error unless --q-range is given.
    if (!options.dataFile.empty() && options.qRange.logSpacing)
        return "--log spaces the computed Q values; with --data the Q values come from the file";
    // These tests ask whether an option was given, not for its value, so --dq 0 counts as a
    // resolution.
    if (options.resolution && options.dataFile.empty() && !options.dq && !options.dqPercent)
        return "--resolution tells how to read --dq, --dq-percent or the dQ column of --data "
               "FILE; none is given";
    if (instrumentGiven(options.instrument) && options.dataFile.empty())
        return "--columns, the wavelength and the instrument's settings describe --data FILE; "
               "none is given";
    // Presence counts here as well: --q-min 0 without data is refused.
    if ((options.qMin || options.qMax) && options.dataFile.empty())
        return "--q-min and --q-max choose points of --data FILE; give --q-range without data";
    // Checked before anything is computed, so a bad file name does not cost a finished curve.
    if (!options.plotFile.empty() && !plotFormatFor(options.plotFile))
        return "--plot " + options.plotFile +
               ": the name's extension chooses the format: .svg, .pdf or .png";
    // With data the range is still the default one, since --q-range excludes --data and --log was
    // refused above.
    std::string problem = qRangeProblem(options.qRange);
    return problem.empty() ? "" : "--q-range: " + problem;
}

}  // namespace

std::optional<int> parseReflectOptions(const std::vector<std::string>& args,
                                       ReflectOptions* options, std::ostream& out,
                                       std::ostream& err) {
    // The options write through pointers into this struct and the string below, and the --q-range
    // callback holds a reference to it, so both must live until line.parse returns.
    ReflectOptions parsed;
    std::string resolution;
    CommandLine line("reflect", kAbout, kFooter);
    // The layout lists are built from layoutSummary when the options are declared, so the help
    // follows the layouts and needs no second description here. The closing line on Vmullayers
    // applies to all three lists.
    line.text("--model", &parsed.modelFile, "FILE",
              "the coefficient wave in the layout the function reads: numbers\n"
              "separated by spaces, commas or line breaks, '#' starts a comment.\n"
              "Default: a built-in example film (for TessanAll: Si | 15 A SiO2 |\n"
              "120 A polymer | D2O); the plot's title names it.\n"
              "The layouts, entry by entry:\n" +
                  layoutHelp("TessanAll, Tessan, parrattReflectance", CoefficientLayout::Real) +
                  layoutHelp("Tessan_imagAll, Tessan_imag", CoefficientLayout::Absorbing) +
                  layoutHelp("Tessan_bmagAll", CoefficientLayout::Magnetic) +
                  "then 4 more per layer of a block (Vmullayers)");
    // The returned option is kept because its exclusions can be declared only once the options it
    // conflicts with exist.
    CLI::Option* sampleOption = line.text(
        "--sample", &parsed.sampleFile, "FILE",
        "a sample in ORSO's model language (YAML, or an .ort file whose\n"
        "header holds one) in place of --model: it chooses the function\n"
        "and the block's globals ('tessan-host sample FILE' shows them);\n"
        "the curve is computed at --q-range, or at the Q of --data; an\n"
        ".ort file is its own data unless --data or --q-range is given");
    declareProbeOptions(&line, &parsed.probe);
    CLI::Option* data = line.text(
        "--data", &parsed.dataFile, "FILE",
        "measured data, one of\n"
        "  plain columns  Q R [dR [dQ]], spaces or commas, '#' comments;\n"
        "  ORSO text (.ort), columns from its '# columns:' header, Q in\n"
        "    1/angstrom or 1/nm, first data set only;\n"
        "  Igor Text (.itx), the first waves in order are Q R [dR [dQ]].\n"
        "The model is computed at the data's Q values. With a dQ column,\n"
        "TessanAll and Tessan_imagAll smear it with a Gaussian resolution.");
    // No default is filled in: an empty string means not given, which leaves the choice open to
    // depend on the kind of data file, as the help describes.
    line.choice("--resolution", &resolution, fit::resolutionChoices(),
                "how to read the data's dQ, --dq and --dq-percent: a full width at\n"
                "half maximum (default for constants, plain columns and Igor Text)\n"
                "or a standard deviation (default for ORSO, whose sQz is one unless\n"
                "its header says FWHM)");
    // Bound to an optional so that a typed 0 differs from no option at all, where the model file's
    // own value may apply.
    line.number("--q-offset", &parsed.qOffset,
                "add this to every Q before the model is computed (1/A); the table\n"
                "and the plot show the Q given. Default: the model file's\n"
                "'# host qOffset', else 0");
    CLI::Option* dq = line.number("--dq", &parsed.dq,
                                  "smear with this constant resolution (1/A) in place of the\n"
                                  "data's dQ column (TessanAll, Tessan_imagAll)");
    CLI::Option* dqPercent = line.number("--dq-percent", &parsed.dqPercent,
                                         "smear with the resolution 100 dQ/Q, at the Q where\n"
                                         "the model is computed");
    // One width is absolute and the other relative to Q, so together they would leave the
    // resolution ambiguous. CLI11 makes an exclusion mutual, so one call covers both orders.
    dq->excludes(dqPercent);
    line.number("--q-min", &parsed.qMin,
                "with --data: only the points with Q >= this. Default: the model\n"
                "file's '# host qMin', else every point");
    line.number("--q-max", &parsed.qMax,
                "with --data: only the points with Q <= this. Default: the model\n"
                "file's '# host qMax', else every point");
    CLI::Option* qRange = line.values(
        "--q-range", 3, "QMIN QMAX N",
        [&parsed](const std::vector<std::string>& values) { takeQRange(values, &parsed); },
        "without data: N values of Q from QMIN to QMAX in 1/A, evenly\n"
        "spaced (default: 0.005 0.3 300)");
    // Measured data bring their own Q values, so a computed grid beside them would have no use.
    data->excludes(qRange);
    // CLI11 looks the name up among the options already declared, so --model has to be declared
    // before this line.
    sampleOption->excludes("--model");
    // Shares the QRange with --q-range. takeQRange sets only min, max and points, so the flag
    // survives whether it comes before or after the range.
    line.flag("--log", &parsed.qRange.logSpacing,
              "space the computed Q values by equal ratios instead");
    CLI::Option* functionOption = line.text("--function", &parsed.function, "NAME",
              "TessanAll (default, real SLDs), Tessan_imagAll (complex SLDs),\n"
              "Tessan_bmagAll (polarised: columns R_up R_down, two curves),\n"
              "parrattReflectance (Re r, plotted on a linear axis), and the point\n"
              "functions Tessan and Tessan_imag, called once per Q; see\n"
              "'tessan-host functions'");
    // The sample chooses the function. parsed.function still holds its default "TessanAll" in that
    // case, so look at sampleFile before relying on it.
    sampleOption->excludes(functionOption);
    line.globals(&parsed.globals,
                 "a global the plug-in reads: Vmullayers, Vappendlayer, Vmulrep (a\n"
                 "block of layers repeated inside the film), V_gausspoints (points\n"
                 "per Q of the resolution smearing, default 17)");
    line.text("-o,--output", &parsed.outputFile, "FILE",
              "write the table to FILE instead of standard output; a name\n"
              "ending in .itx writes Igor Text waves the host can load");
    line.text("--plot", &parsed.plotFile, "FILE",
              "write a plot: R against Q on a log axis, the model as a line,\n"
              "the data as points with error bars; FILE.svg, FILE.pdf or\n"
              "FILE.png chooses the format, a name without an extension is SVG");
    line.flag("--rq4", &parsed.rq4, "plot R*Q^4 instead of R");
    // Stays empty when not given, so a typed "q" can be told from the default.
    line.choice("--plot-axis", &parsed.plotAxis, {"q", "2theta"},
                "draw the --plot against Q (default) or, for angle data, 2theta");
    declareInstrumentOptions(&line, &parsed.instrument);
    line.text("--plugin", &parsed.pluginPath, "PATH",
              "the plug-in module (default: the one installed or built with this program)");
    // Past this line the arguments are well formed one by one; what remains is how they fit
    // together.
    if (std::optional<int> status = line.parse(args, out, err)) return status;
    // --energy and --wavelength can describe the sample's probe or an angle scan. They are shared
    // out here, before combinationProblem asks whether instrument settings were given.
    shareProbeOptions(&parsed.probe, &parsed.instrument, !parsed.sampleFile.empty());
    // A measurement whose header holds its model is compared with that model.
    if (isOrsoFile(parsed.sampleFile) && parsed.dataFile.empty() && !line.given("--q-range"))
        parsed.dataFile = parsed.sampleFile;
    // The choice list has already refused other words, so whatever is not "fwhm" means sigma.
    // Without the option the optional stays empty.
    if (!resolution.empty())
        parsed.resolution = resolution == "fwhm" ? ResolutionKind::Fwhm : ResolutionKind::Sigma;
    // Must follow the step that makes an .ort sample its own data: `--sample film.ort --q-min
    // 0.01` then passes, while `--sample film.yaml --q-min 0.01` is refused for lack of data.
    std::string problem = combinationProblem(parsed);
    if (!problem.empty()) return line.misuse(err, problem);
    // Only a warning, because the table is the same with or without the flag. It goes to err to
    // keep the table on standard output free of other text.
    if (parsed.rq4 && parsed.plotFile.empty())
        err << "warning: --rq4 changes only the plot, and no --plot FILE is given\n";
    *options = std::move(parsed);
    // Empty rather than 0: a status of 0 would tell the caller to stop and report success.
    return std::nullopt;
}

}  // namespace tessan::cli
