/*
 * Turns the words after "fit" into a checked FitOptions, or ends with an exit status. Each option
 * is declared on a CommandLine with a pointer into a local FitOptions, so parsing fills that
 * object; the repeatable NAME=A:B options pass through small splitters that throw on malformed
 * text. Once the words are read, the values that depend on several options are settled, and then
 * one function looks for combinations that no single option can judge. The caller's object is
 * written last, after these checks have passed.
 */
#include "cli/commands/fit_options.h"

#include "cli/commands/instrument_options.h"

#include "cli/commands/command_line.h"
#include "cli/commands/sample_input.h"
#include "formats/number_text.h"
#include "cli/plots/plot_format.h"
#include "fit/methods/ensemble_sampler.h"
#include "fit/problem/choice_check.h"
#include "fit/problem/host_side_check.h"
#include "fit/problem/count_limits.h"

namespace tessan::cli {

namespace {

// The usage lines are plain text, tied to nothing in the code, so a change in what
// combinationProblem accepts has to be carried over by hand: --model with --data, --sample with
// --data left out for an .ort sample, --problem in place of these.
const char kAbout[] =
    "usage: tessan-host fit --model FILE --data FILE --vary NAME=LO:HI ... [--function NAME]\n"
    "       tessan-host fit --sample FILE [--data FILE] [--vary NAME=LO:HI]... [--probe neutron|xray]\n"
    "                       [--energy KEV | --wavelength A] [--no-absorption] [--save-sample FILE]\n"
    "       tessan-host fit --problem FILE.yaml\n"
    "       tessan-host fit (--model FILE | --sample FILE) --series FILE... [--vary NAME=LO:HI]...\n"
    "                       [--series-values V... | --series-key KEY | --series-regex RE]\n"
    "                       [--warm-start | --independent | --shared NAME...] [--strict]\n"
    "                       [--method lm|de|global|mcmc] [--seed N] [--population N]\n"
    "                       [--max-evaluations N] [--max-generations N]\n"
    "                       [--walkers N] [--steps N] [--burn N] [--thin N] [--chain FILE.csv]\n"
    "                       [--profile-band FILE.csv] [--corner FILE]\n"
    "                       [--q-offset V] [--dq V | --dq-percent P] [--resolution fwhm|sigma]\n"
    "                       [--q-min Q] [--q-max Q] [--unweighted] [--set NAME=VALUE]...\n"
    "                       [--save-model FILE] [-o FILE] [--report FILE.json] [--plot FILE]\n"
    "                       [--prior NAME=MEAN:SD]... [--uncertainty gauss-newton|hessian]\n"
    "                       [--threads N] [--plugin PATH] [--objective chi2|log]\n"
    "                       [--columns LIST (--wavelength A | --energy KEV | --wavelengths L:W,...)\n"
    "                        [--footprint SHAPE --beam-width MM --sample-length MM]\n"
    "                        [--theta-offset DEG] [--dtheta DEG] [--plot-axis 2theta]]\n"
    "\n"
    "Fits a film to measured reflectivity: minimises chi^2 = sum(((R - model)/dR)^2) over\n"
    "the points inside the Q window by varying the named parameters between their bounds,\n"
    "starting from the model file's values, and reports the best values with their 1-sigma\n"
    "uncertainties and correlations. --problem fits several measurements at once, and\n"
    "--method mcmc samples the posterior distribution of the parameters, and --series\n"
    "fits each curve of a series.\n";

// parseFitOptions splices the series help in front of the first "examples:" found here, so that
// word with its colon has to stay and must not appear earlier in the text. Without it find would
// give npos, and insert would throw std::out_of_range.
const char kFooter[] =
    "Parameters are named as 'tessan-host functions --layout NAME' lists them: scale,\n"
    "background, sldFronting, sldBacking, roughnessBacking, for layer K thicknessK, sldK,\n"
    "solventK (isldK for Tessan_imagAll), roughnessK, for block layer J blockThicknessJ,\n"
    "..., and the host's own qOffset (added to every measured Q before the model is\n"
    "computed), dQ (a constant resolution in 1/A) and dQPercent (100 dQ/Q). The layer count\n"
    "is never fitted. Tables and plots show the measured Q.\n"
    "\n"
    "The uncertainties come from the covariance (J^T W J)^-1 at the optimum. They hold when\n"
    "dR are true standard errors: chi^2/(n - p) near 1 says they are; if it is far from 1,\n"
    "use 'sigma scaled' (sigma times its square root), or fix the dR; unweighted fits report\n"
    "only that. --uncertainty hessian adds sigma from the full Hessian of chi^2, which\n"
    "follows chi^2's own curvature where the model misfits. A parameter that ends at a\n"
    "bound is marked 'at bound' and gets no sigma (the others' include their correlation\n"
    "with it); one the data do not see, or whose sigma exceeds its bounds' width, is 'not\n"
    "determined'. A prior (--prior NAME=MEAN:SD) is one more point (value - MEAN)/SD.\n"
    "\n"
    "A fit longer than about a second shows its progress on standard error; Ctrl-C stops it\n"
    "and writes the best result so far, marked as interrupted. Output files appear whole or\n"
    "not at all; the input files are never written.\n"
    "\n"
    "Exit status: 0 converged; 3 stopped at the evaluation limit, at de's generation limit\n"
    "or interrupted (the outputs are written and marked); 2 bad usage or input, found\n"
    "before any work; 1 the plug-in failed or an output could not be written.\n"
    "\n"
    "Several measurements (--problem FILE.yaml): the file names the function, the model\n"
    "file, one entry per measurement (label, data, q-min, q-max, q-offset, dq or\n"
    "dq-percent, resolution, unweighted, and its own parameters) and the shared\n"
    "parameters; see the README. A parameter that a measurement claims is named\n"
    "label.name, such as h2o.sldBacking; every other is shared by all measurements.\n"
    "chi^2 is summed over the points of every measurement. Tessan_bmagAll takes a spin\n"
    "pair, data: {up: FILE, down: FILE}, fitted against the two curves of one call and\n"
    "smeared on the host side with the plug-in's rule. A measurement's mixture: lists\n"
    "laterally separate structures whose reflectivities add, R = sum w_i R_i, each with\n"
    "its label, model and start weight; the weights are fitted and sum to 1.\n"
    "\n"
    "--method mcmc runs lm first, then the affine-invariant ensemble sampler (stretch\n"
    "move) from a small ball around the optimum, with a uniform prior inside the bounds\n"
    "(times any Gaussian --prior) and the likelihood exp(-chi^2/2). The report's value is the lm optimum; beside it\n"
    "come the posterior median, the 68 % and 95 % intervals and the integrated\n"
    "autocorrelation time, with a warning when the chain is shorter than 50 of them.\n"
    "The chain depends on --seed, not on the number of threads. Only the kept steps are\n"
    "stored (a kept chain above 2 GiB is refused: raise --thin or lower --steps); the\n"
    "autocorrelation time is summed over every step after the burn-in, whatever --thin.\n"
    "\n"
    "examples:\n"
    "  tessan-host fit --model film.txt --data pt.dat --vary thickness1=100:160 \\\n"
    "      --vary roughness1=1:10 --vary scale=0.8:1.2 --q-offset 0 --vary qOffset=-0.002:0.002 \\\n"
    "      --dq 0.003 --vary dQ=0.001:0.01 --save-model fitted.txt --plot fit.svg\n"
    "  tessan-host fit --model thick.txt --data data.ort --method de --seed 7 \\\n"
    "      --vary thickness1=100:900 --vary sld1=1:6 --report fit.json\n"
    "  tessan-host fit --problem contrast.yaml --method mcmc --corner corner.png \\\n"
    "      --chain chain.csv --report fit.json --plot fit.png\n"
    "  tessan-host fit --model film.txt --series run/*.ort --series-key \\\n"
    "      data_source.sample.sample_parameters.temperature --vary thickness1=100:160 \\\n"
    "      --vary roughness1=1:10 --shared roughness1 -o series.csv --plot series.png\n";

// Splits each text at the first '=' and the first ':' after it. For thickness1=100:160 the '=' is
// at index 10 and the ':' at 14, so the name is the first 10 characters, LO the 3 characters from
// index 11 and HI everything from 15 on. Only the form is judged; whether LO lies below HI is not
// looked at here.
void takeVary(const std::vector<std::string>& texts, std::vector<VariedBound>* varied) {
    for (const std::string& text : texts) {
        const size_t equals = text.find('=');
        // The search starts at the '=', so a ':' inside the name is not taken for the separator:
        // in a:b=1:2 it finds index 5. Without an '=' it starts at 0, which does no harm, as the
        // test below refuses such a text first.
        const size_t colon = text.find(':', equals == std::string::npos ? 0 : equals);
        VariedBound bound;
        // The order of the tests matters: || stops at the first true one, so the substr calls run
        // only when both positions exist and the ':' lies behind the '='. The length colon -
        // equals - 1 then cannot wrap around; for x=1:5 it is 3 - 1 - 1 = 1. An '=' at index 0
        // would mean an empty name.
        if (equals == std::string::npos || equals == 0 || colon == std::string::npos ||
            !parseNumber(text.substr(equals + 1, colon - equals - 1), &bound.lower) ||
            !parseNumber(text.substr(colon + 1), &bound.upper)) {
            throw CLI::ValidationError("--vary needs NAME=LO:HI, not '" + text + "'");
        }
        bound.name = text.substr(0, equals);
        // Silently keeping the last of two bounds would fit a range nobody checked.
        for (const VariedBound& earlier : *varied) {
            if (earlier.name == bound.name)
                throw CLI::ValidationError("--vary names " + bound.name +
                                           " twice; give its bounds once");
        }
        varied->push_back(bound);
    }
}

// Reads its texts the way takeVary does: sld1=4.5:0.2 gives the name sld1, mean 4.5 and sd 0.2.
// Neither the name nor the size of SD is judged here; applyPriorOptions hands them to setPrior,
// which may refuse them.
void takePrior(const std::vector<std::string>& texts, std::vector<PriorOption>* priors) {
    for (const std::string& text : texts) {
        const size_t equals = text.find('=');
        const size_t colon = text.find(':', equals == std::string::npos ? 0 : equals);
        PriorOption prior;
        if (equals == std::string::npos || equals == 0 || colon == std::string::npos ||
            !parseNumber(text.substr(equals + 1, colon - equals - 1), &prior.mean) ||
            !parseNumber(text.substr(colon + 1), &prior.sd)) {
            throw CLI::ValidationError("--prior needs NAME=MEAN:SD, not '" + text + "'");
        }
        prior.name = text.substr(0, equals);
        for (const PriorOption& earlier : *priors) {
            // Priors are put on the problem one after another, and a later one replaces an earlier
            // one of the same name, so without this test the first of two would be lost without a
            // word.
            if (earlier.name == prior.name)
                throw CLI::ValidationError("--prior names " + prior.name + " twice; give it once");
        }
        priors->push_back(prior);
    }
}

// What no single option can tell; empty when nothing is wrong.
std::string combinationProblem(const FitOptions& options) {
    // The first complaint found is returned, so a command line with several mistakes shows them
    // one at a time. The series rules come before the film and data tests below, some of which
    // make an exception for a series.
    if (std::string why = seriesCombinationProblem(options); !why.empty()) return why;
    if (!options.problemFile.empty()) {
        // options.function starts as TessanAll, so its text cannot tell whether the option was
        // typed; functionGiven can. The optionals are tested for presence and not for value, so
        // --q-min 0 beside --problem is refused too. --prior is not in the list, since it may add
        // to the priors of a description.
        if (!options.modelFile.empty() || !options.dataFile.empty() || !options.varied.empty() ||
            options.functionGiven || options.qMin || options.qMax || options.qOffset || options.dq ||
            options.dqPercent || options.unweighted || instrumentGiven(options.instrument) ||
            !options.objective.empty())
            return "--problem describes the function, the model, the data, their Q windows, "
                   "resolutions and the varied parameters; give them in the file, not as options";
    } else {
        // Comes before the tests for film and data, so the user hears of the spin pair even when
        // --data is missing as well.
        if (!options.series.given() && options.function == "Tessan_bmagAll")
            return "Tessan_bmagAll gives two spin states and is fitted to a spin pair of "
                   "measurements: describe it in a --problem file, data: {up: FILE, down: FILE}";
        if (!options.sampleFile.empty() && !options.modelFile.empty())
            return "--sample and --model are two ways to give the film; use one of them";
        if (options.modelFile.empty() && options.sampleFile.empty())
            return "--model FILE or --sample FILE is needed: the film to start from";
        if (!options.saveSample.empty() && options.sampleFile.empty())
            return "--save-sample writes a fitted --sample FILE; --save-model writes a fitted model";
        // An .ort sample passes without --data, because parseFitOptions has copied its name into
        // dataFile before calling this function.
        if (!options.series.given() && options.dataFile.empty())
            return "--data FILE is needed: the measurement to fit";
    }
    // Asks whether the chosen --method is in a list. The lists come from the fit library and also
    // go into the messages below, so what is accepted and what the user is told cannot drift
    // apart.
    const auto uses = [&options](const std::vector<std::string>& methods) {
        return fit::usedBy(methods, options.method);
    };
    // One of these settings is enough to refuse the command. Presence counts and not the value, so
    // --method lm --thin 1 fails although 1 is the default.
    if (!uses(fit::samplerMethods()) &&
        (options.walkers || options.steps || options.burn || options.thin || !options.chainFile.empty() ||
         !options.profileBandFile.empty() || !options.cornerFile.empty()))
        return fit::settingOfOtherMethods(
            {"--walkers", "--steps", "--burn", "--thin", "--chain", "--profile-band", "--corner"}, "--method",
            fit::samplerMethods());
    if (options.population && !uses(fit::populationMethods()))
        return fit::settingOfOtherMethods({"--population"}, "--method", fit::populationMethods());
    // A global search evolves a fixed number of generations in each of its boxes.
    if (options.maxGenerations && !uses(fit::generationMethods()))
        return fit::settingOfOtherMethods({"--max-generations"}, "--method", fit::generationMethods());
    // Seed 0 is a seed like any other: the optional is tested for being set, so --seed 0 is
    // refused with lm too.
    if (options.seed && !uses(fit::seedMethods()))
        return fit::settingOfOtherMethods({"--seed"}, "--method", fit::seedMethods()) +
               "; lm draws no random numbers";
    // Counts within their ranges fit int64_t.
    if (options.burn)
        if (std::string why = fit::burnProblem("--burn", "--steps", static_cast<int64_t>(*options.burn),
                                               static_cast<int64_t>(options.steps.value_or(fit::EnsembleOptions().steps)));
            !why.empty())
            return why;
    // A wrong extension is caught here, before the fit runs, and not when the finished plot is to
    // be written.
    if (!options.cornerFile.empty() && !plotFormatFor(options.cornerFile))
        return "--corner " + options.cornerFile +
               ": the name's extension chooses the format: .svg, .pdf or .png";
    // Each limit is judged alone, under its own option name. limit is an optional, so the
    // condition asks whether it was typed: --q-min 0 is checked, while an absent limit gives an
    // empty text, which means no complaint.
    for (const auto& [name, limit] : {std::pair{"--q-min", options.qMin}, std::pair{"--q-max", options.qMax}})
        if (std::string why = limit ? fit::qLimitProblem(name, *limit) : ""; !why.empty()) return why;
    // The three names stand in the same order as the three values, so reordering one list needs
    // the same change in the other.
    if (std::string why = fit::hostSideProblem(options.qOffset, options.dq, options.dqPercent,
                                               {"--q-offset", "--dq", "--dq-percent"});
        !why.empty())
        return why;
    if (!options.plotFile.empty() && !plotFormatFor(options.plotFile))
        return "--plot " + options.plotFile +
               ": the name's extension chooses the format: .svg, .pdf or .png";
    return "";
}

}  // namespace

// Works in three stages: declare the options, parse, then settle what depends on several of them.
// The values land in the local parsed, so after help or misuse *options is as the caller left it.
// parsed has to stay alive and in place until line.parse returns, since the declarations hold
// addresses of its members and the lambdas capture it by reference.
std::optional<int> parseFitOptions(const std::vector<std::string>& args, FitOptions* options,
                                   std::ostream& out, std::ostream& err) {
    FitOptions parsed;
    std::string footer = kFooter;
    footer.insert(footer.find("examples:"), std::string(kSeriesHelp) + "\n");
    CommandLine line("fit", kAbout, footer);
    line.text("--model", &parsed.modelFile, "FILE",
              "the starting film: its coefficient wave as 'reflect' reads it,\n"
              "with '# host NAME = VALUE' comments for qOffset, dQ and dQPercent\n"
              "as --save-model writes them");
    line.text("--sample", &parsed.sampleFile, "FILE",
              "the starting film as a sample in ORSO's model language (YAML, or\n"
              "an .ort file whose header holds one, which is then the data too\n"
              "unless --data is given); its values with 'vary: [LO, HI]' are\n"
              "fitted, and --vary adds or overrides ('tessan-host sample FILE'\n"
              "lists the names)");
    line.text("--save-sample", &parsed.saveSample, "FILE.yaml",
              "with --sample: write the fitted sample (lengths in angstrom, 17\n"
              "digits, each fitted value with its error and vary range)");
    declareProbeOptions(&line, &parsed.probe);
    line.text("--data", &parsed.dataFile, "FILE",
              "measured data as 'reflect' reads it: plain columns Q R [dR [dQ]],\n"
              "ORSO text (.ort) or Igor Text (.itx)");
    // The each callback runs when a value is given and sets the flag that tells a typed --function
    // TessanAll from the untouched default.
    line.text("--function", &parsed.function, "NAME",
              "TessanAll (default, real SLDs) or Tessan_imagAll (complex SLDs);\n"
              "Tessan_bmagAll needs a spin pair: see --problem")
        ->each([&parsed](const std::string&) { parsed.functionGiven = true; });
    // take_all gathers the values of repeated --vary options into one list for takeVary, which
    // keeps them in the order typed and can see a name that two of them share.
    line.values("--vary", 1, "NAME=LO:HI",
                [&parsed](const std::vector<std::string>& texts) { takeVary(texts, &parsed.varied); },
                "fit NAME between the finite bounds LO < HI, at most 1e300 apart;\n"
                "any number of times. Every other parameter is held at its model\n"
                "value")
        ->take_all();
    line.choice("--method", &parsed.method, fit::methodChoices(),
                "lm: Levenberg-Marquardt from the start (default); de:\n"
                "differential evolution over the bounds, then lm, for films\n"
                "with many minima; global: for thick layers, starts placed by\n"
                "the data's fringe periods, evolved and polished; mcmc: lm,\n"
                "then posterior sampling around its optimum");
    // The value is a uint64_t because the highest seed, 2^64-1, would not fit a signed 64-bit
    // integer.
    line.count("--seed", &parsed.seed, fit::kSeedRange,
               "the seed of de's, global's or mcmc's random draws, 0 to 2^64-1\n"
               "(default 1); the result does not depend on the number of threads");
    // No default is written into parsed for the counts: an option left out stays an unset
    // optional, which lets combinationProblem tell a typed value from none. The defaults named in
    // these help texts are therefore only words and have to follow the values used by the fit by
    // hand.
    line.count("--population", &parsed.population, fit::kPopulationRange,
               "de's members, 5 to 100000 (default 15 per varied parameter), or\n"
               "those of each of global's evolutions (default 6 per varied parameter)");
    line.count("--max-evaluations", &parsed.maxEvaluations, fit::kEvaluationRange,
               "stop after about N model evaluations (default 100000)");
    line.count("--max-generations", &parsed.maxGenerations, fit::kGenerationRange,
               "de: stop the global search after N generations (default 1000);\n"
               "a search stopped so exits 3, whatever the lm polish then did");
    line.number("--q-offset", &parsed.qOffset,
                "start of qOffset in 1/A (default 0, or the model file's)");
    CLI::Option* dq = line.number("--dq", &parsed.dq,
                                  "a constant resolution in 1/A in place of the data's dQ\n"
                                  "column; the start when dQ is varied");
    CLI::Option* dqPercent = line.number("--dq-percent", &parsed.dqPercent,
                                         "a constant relative resolution, 100 dQ/Q at the Q\n"
                                         "where the model is computed");
    // CLI11 records an exclusion on both options, so this one call covers either order on the
    // command line.
    dq->excludes(dqPercent);
    line.choice("--resolution", &parsed.resolution, fit::resolutionChoices(),
                "how --dq, --dq-percent and the data's dQ column are meant: a full\n"
                "width at half maximum (default for constants, plain columns and\n"
                "Igor Text) or a standard deviation (default for ORSO columns)");
    line.number("--q-min", &parsed.qMin, "fit only points with Q >= this (measured Q)");
    line.number("--q-max", &parsed.qMax, "fit only points with Q <= this (measured Q)");
    line.flag("--unweighted", &parsed.unweighted,
              "fit data without a dR column, every dR taken as 1 (the report says so)");
    declareInstrumentOptions(&line, &parsed.instrument);
    // objective stays empty unless typed, and combinationProblem relies on that to notice it
    // beside --problem. Starting it as "chi2" in FitOptions would make every --problem command
    // fail.
    line.choice("--objective", &parsed.objective, fit::objectiveChoices(),
                "chi2 (default): sum(((R - model)/dR)^2); log: sum((log10 R -\n"
                "log10 model)^2) unweighted, for data whose errors are not to be\n"
                "trusted; points with R <= 0 are left out and counted, and sigma is\n"
                "scaled by the residual variance");
    line.choice("--plot-axis", &parsed.plotAxis, {"q", "2theta"},
                "draw the --plot against Q (default) or, for angle data, 2theta");
    line.globals(&parsed.globals,
                 "a global the plug-in reads: Vmullayers, Vappendlayer, Vmulrep,\n"
                 "V_gausspoints (points per Q of the smearing, default 17)");
    line.text("--save-model", &parsed.saveModel, "FILE",
              "write the fitted model, each value commented with its name and\n"
              "unit, the host's parameters as comments; --model reads it back");
    line.text("-o,--output", &parsed.outputFile, "FILE",
              "write the table 'reflect' writes (Q, R_model, R, dR, residual) for\n"
              "the fitted model; a name ending in .itx writes Igor Text");
    line.text("--report", &parsed.reportFile, "FILE",
              "write the result as JSON: function, method, points, evaluations,\n"
              "seconds, chi2_per_point, reduced_chi2, stopped, parameters,\n"
              "varied_names, correlation");
    line.text("--plot", &parsed.plotFile, "FILE",
              "plot the data and the fit, the normalised residuals under them\n"
              "and the SLD profile beside; .svg, .pdf or .png (a name without\n"
              "an extension is SVG)");
    line.text("--problem", &parsed.problemFile, "FILE.yaml",
              "a fit description: the function, the model, one entry per\n"
              "measurement and the parameters, shared or each measurement's own");
    line.count("--walkers", &parsed.walkers, fit::kWalkerRange, "mcmc: walkers of the ensemble, even and at least\n"
                                             "twice the varied parameters (default 32)");
    line.count("--steps", &parsed.steps, fit::kStepRange, "mcmc: moves of every walker (default 5000)");
    line.count("--burn", &parsed.burn, fit::kBurnRange, "mcmc: first steps left out of the results (default 1000, at\n"
                                       "most a quarter of --steps)");
    line.count("--thin", &parsed.thin, fit::kStepRange, "mcmc: keep every N-th step after the burn-in (default 1)");
    line.text("--chain", &parsed.chainFile, "FILE.csv",
              "mcmc: write the kept samples: step, walker, log_probability,\n"
              "then one column per varied parameter");
    line.text("--profile-band", &parsed.profileBandFile, "FILE.csv",
              "mcmc: write the SLD profile's median and 95 % band over depth\n"
              "(and the magnetic SLD's for a spin pair)");
    line.text("--corner", &parsed.cornerFile, "FILE",
              "mcmc: plot each parameter's probability density and every pair's\n"
              "2-D density; .svg, .pdf or .png");
    line.values("--prior", 1, "NAME=MEAN:SD",
                [&parsed](const std::vector<std::string>& texts) { takePrior(texts, &parsed.priors); },
                "a Gaussian prior on the varied parameter NAME (known from\n"
                "elsewhere): one more residual (value - MEAN)/SD; any number of times")
        ->take_all();
    line.choice("--uncertainty", &parsed.uncertainty, fit::uncertaintyChoices(),
                "gauss-newton: sigma from (J^T W J)^-1 and scaled by sqrt(chi^2/(n-p))\n"
                "(default); hessian: also sigma from the full Hessian of chi^2\n"
                "(at most 2p^2 + 2p more evaluations)");
    // Asked once, so the limit enforced and the limit printed in the help are the same number. It
    // is read at run time because it depends on the processors this process may run on.
    const fit::CountRange threads = fit::threadRange();
    line.count("--threads", &parsed.threads, threads,
               "evaluate up to N models at once, at most " +
                   std::to_string(fit::kThreadsPerProcessor) + " per processor this\n"
                   "process may run on (here " + std::to_string(threads.highest) +
                   "; default: one per processor)");
    line.text("--plugin", &parsed.pluginPath, "PATH",
              "the plug-in module (default: the one installed or built with this program)");
    declareSeriesOptions(line, &parsed.series);
    // A status here means that the help or the misuse has already been printed and the command is
    // over. The steps below compare values of several options, so they cannot move above the parse
    // that fills them.
    if (std::optional<int> status = line.parse(args, out, err)) return status;
    // Runs before combinationProblem, which asks instrumentGiven about the same instrument
    // settings that are passed here by pointer. The last argument tells whether a sample was
    // given.
    shareProbeOptions(&parsed.probe, &parsed.instrument, !parsed.sampleFile.empty());
    // An .ort sample is its own data, unless a series names the data.
    if (isOrsoFile(parsed.sampleFile) && parsed.dataFile.empty() && !parsed.series.given())
        parsed.dataFile = parsed.sampleFile;
    // Has to follow the step above: --sample film.ort alone has dataFile film.ort by now, and
    // would otherwise be refused for want of --data.
    std::string problem = combinationProblem(parsed);
    if (!problem.empty()) return line.misuse(err, problem);
    *options = std::move(parsed);
    // No status means that the command should run; 0 could not say that, being an exit status
    // itself.
    return std::nullopt;
}

}  // namespace tessan::cli
