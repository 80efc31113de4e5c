/*
 * Reads a fit description written in YAML into a FitDescription and stops at the first thing it
 * refuses, naming its line. parseFitDescription walks the top-level map; the helpers each turn one
 * kind of node into a value or struct and throw a Refusal when they cannot, which it catches and
 * turns into the error text. After the model or sample the path splits: a series returns early,
 * while a list of measurements goes on to checkNames, which compares their names with the shared
 * parameters. The caller's description is written only on success.
 */
#include "formats/fit_description.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <glob.h>
#include <initializer_list>
#include <set>
#include <string_view>

#include "formats/series_values.h"
#include "fit/methods/joint_series_refusals.h"
#include "formats/number_text.h"
#include "formats/text_file.h"
#include "fit/problem/bounds_check.h"
#include "fit/problem/choice_check.h"
#include "fit/problem/count_limits.h"
#include "fit/problem/host_side_check.h"
#include "fit/problem/prior_check.h"

namespace tessan::cli {

namespace {

// Thrown inside the reader with the line of the offending node, caught at the top.
struct Refusal {
    // Already counted from 1, as lineOf gives it, because the handler passes it on to d.at
    // unchanged.
    int line;
    std::string why;
};

// 1-based; a node without a place in the text (an empty file) counts as line 1.
int lineOf(const YAML::Node& node) { return std::max(node.Mark().line + 1, 1); }

// Being noreturn, it can end a function that returns a value, as in anyNumber and flag, without a
// return after it.
[[noreturn]] void refuse(const YAML::Node& node, std::string why) {
    throw Refusal{lineOf(node), std::move(why)};
}

std::string listed(std::initializer_list<std::string_view> keys) {
    std::string text;
    for (std::string_view key : keys) text += (text.empty() ? "" : ", ") + std::string(key);
    return text;
}

// Every key of a map, checked against the known ones and for repeats.
void checkKeys(const YAML::Node& map, const char* what, std::initializer_list<std::string_view> known) {
    // Looking up a key that is absent yields just an empty node, so a misspelt optional key would
    // pass unnoticed without this check. Callers run it before they read any key of the map.
    std::set<std::string> seen;
    for (const auto& entry : map) {
        const std::string key = entry.first.Scalar();
        bool ok = false;
        for (std::string_view k : known) ok = ok || key == k;
        if (!ok) refuse(entry.first, "unknown key '" + key + "' in " + what + "; the keys are " + listed(known));
        if (!seen.insert(key).second) refuse(entry.first, "'" + key + "' is given twice");
    }
}

// Returns the node it was given, so that the test can stand inside another call or a range-for.
YAML::Node mapAt(const YAML::Node& node, const char* what) {
    if (!node.IsMap()) refuse(node, std::string(what) + " must be a map of keys and values");
    return node;
}

// An empty text is refused as well. This lets the string fields filled from here, such as a label,
// key or start, use the empty string for "not given".
std::string text(const YAML::Node& node, const char* what) {
    if (!node.IsScalar() || node.Scalar().empty()) refuse(node, std::string(what) + " must be a text");
    return node.Scalar();
}

// Any number YAML reads, .nan and .inf included, or the command line's nan and inf, for
// checks that quote it.
double anyNumber(const YAML::Node& node, const char* what) {
    // YAML's own reading is tried first and parseNumber only when that conversion fails. A list, a
    // map or a word that neither can read falls through to the refusal. The value may still be NaN
    // or infinite, so callers that need a finite one use number instead.
    if (node.IsScalar()) {
        try {
            return node.as<double>();
        } catch (const YAML::BadConversion&) {
        }
        if (double value = 0; parseNumber(node.Scalar(), &value)) return value;
    }
    refuse(node, std::string(what) + " must be a finite number");
}

double number(const YAML::Node& node, const char* what) {
    const double value = anyNumber(node, what);
    if (!std::isfinite(value)) refuse(node, std::string(what) + " must be a finite number, not " + fit::numberText(value));
    return value;
}

bool flag(const YAML::Node& node, const char* what) {
    try {
        // A scalar that does not convert and a node that is no scalar end in the same refusal
        // below.
        if (node.IsScalar()) return node.as<bool>();
    } catch (const YAML::BadConversion&) {
    }
    refuse(node, std::string(what) + " must be true or false");
}

// A label becomes part of file names (fit.h2o.txt) and of table headers, so it holds
// only ASCII letters, digits, '_' and '-'. Empty when it does.
std::string labelProblem(const std::string& label) {
    // The loop variable is unsigned because isalnum is undefined for negative values, which the
    // bytes of a UTF-8 letter would be where char is signed. Only the first offending byte is
    // reported: quoted if printable, in hexadecimal otherwise, so that the message itself stays
    // readable.
    for (unsigned char c : label) {
        if (std::isalnum(c) != 0 || c == '_' || c == '-') continue;
        std::string shown;
        if (c == '\n') {
            shown = "a line break";
        } else if (c >= ' ' && c < 0x7f) {
            shown = std::string("'") + static_cast<char>(c) + "'";
        } else {
            char text[40];
            std::snprintf(text, sizeof text, "the byte 0x%02X", static_cast<unsigned>(c));
            shown = text;
        }
        return "a label becomes part of file names, so it holds only letters, digits, '_' and '-', "
               "not " + shown;
    }
    return "";
}

// Relative paths count from the description's directory, not from the working directory: "a.dat"
// in a description under "runs" becomes "runs/a.dat". An empty directory leaves the path as typed.
std::string resolvedPath(const std::string& directory, const std::string& path) {
    if (directory.empty() || std::filesystem::path(path).is_absolute()) return path;
    return (std::filesystem::path(directory) / path).string();
}

// Refused in the words the command line refuses the same file with, at the entry's line.
std::string existingFile(const YAML::Node& node, const char* what, const std::string& directory) {
    // The path is resolved before the test, so the file tested is the same one that is stored and
    // opened later.
    const std::string path = resolvedPath(directory, text(node, what));
    if (const std::string why = unreadableInput(path); !why.empty()) refuse(node, why);
    return path;
}

// name: 3.5 (set), name: [lo, hi] (varied), name: {value: V, vary: [lo, hi],
// prior: {normal: [mean, sd]}}.
DescribedParameter parameter(const YAML::Node& key, const YAML::Node& given) {
    // The value's YAML type selects the form: a scalar sets the value, a sequence gives bounds,
    // and a map may combine value, vary and prior. Only bounds mark the parameter as varied, so a
    // map with a value alone acts like the plain scalar.
    DescribedParameter p;
    p.name = text(key, "a parameter's name");
    p.line = lineOf(key);
    const auto bounds = [&](const YAML::Node& pair) {
        if (!pair.IsSequence() || pair.size() != 2)
            refuse(pair, p.name + ": bounds are a pair [lower, upper]");
        p.varied = true;
        // Read with anyNumber so that a NaN or infinite bound reaches boundsProblem, which can
        // then refuse it by the parameter's name.
        p.lower = anyNumber(pair[0], "a lower bound");
        p.upper = anyNumber(pair[1], "an upper bound");
        if (std::string why = fit::boundsProblem(p.name, p.lower, p.upper); !why.empty()) refuse(pair, why);
    };
    if (given.IsScalar()) {
        p.value = number(given, "a parameter's value");
    } else if (given.IsSequence()) {
        bounds(given);
    } else if (given.IsMap()) {
        checkKeys(given, ("parameter " + p.name).c_str(), {"value", "vary", "prior"});
        // Each key of the map is optional here. When value is absent p.value keeps its default,
        // and nothing at this point demands a start value.
        if (given["value"]) p.value = number(given["value"], "a parameter's value");
        if (given["vary"]) bounds(given["vary"]);
        if (const YAML::Node prior = given["prior"]) {
            if (!prior.IsMap()) refuse(prior, p.name + ": a prior is {normal: [mean, sd]}");
            checkKeys(prior, ("the prior of " + p.name).c_str(), {"normal"});
            const YAML::Node normal = prior["normal"];
            // The missing key is tested first, since the later tests ask about the node's type and
            // size.
            if (!normal || !normal.IsSequence() || normal.size() != 2)
                refuse(prior, p.name + ": a prior is {normal: [mean, sd]}");
            p.hasPrior = true;
            p.priorMean = number(normal[0], "a prior's mean");
            p.priorSd = number(normal[1], "a prior's standard deviation");
            const std::string why = fit::priorProblem(p.name, p.priorMean, p.priorSd);
            if (!why.empty()) refuse(normal, why);
        }
    } else {
        refuse(key, p.name + ": give a value, a pair [lower, upper] or {value: V, vary: [lower, upper], "
                             "prior: {normal: [mean, sd]}}");
    }
    return p;
}

std::vector<DescribedParameter> parameters(const YAML::Node& node) {
    std::vector<DescribedParameter> list;
    for (const auto& entry : mapAt(node, "parameters")) {
        // Compares with the parameters read so far, so the refusal points at the second of two
        // equal names. The list keeps the order of the file.
        for (const DescribedParameter& other : list)
            if (other.name == entry.first.Scalar()) refuse(entry.first, "parameter '" + other.name + "' is given twice");
        list.push_back(parameter(entry.first, entry.second));
    }
    return list;
}

std::string label(const YAML::Node& node) {
    std::string l = text(node, "a label");
    // labelProblem would refuse a '.' too, but with the reason about file names. Testing it first
    // gives the reason that matters here: the dot separates a label from a parameter's name.
    if (l.find('.') != std::string::npos)
        refuse(node, "a label names parameters as label.name, so it cannot hold a '.'");
    if (const std::string why = labelProblem(l); !why.empty()) refuse(node, why);
    return l;
}

// A sample's parameter names hold a '.' of their own (Fe.thickness).
std::vector<DescribedParameter> ownParameters(const YAML::Node& node, bool sample) {
    // Without a sample, a dot here means that the label was repeated, so for 'h2o.thickness' the
    // message suggests 'thickness'. The node of the single entry is no longer at hand, hence the
    // Refusal built from the line kept in p.
    std::vector<DescribedParameter> list = parameters(node);
    for (const DescribedParameter& p : list)
        if (!sample && p.name.find('.') != std::string::npos)
            throw Refusal{p.line, "inside a measurement a parameter is named without its label: '" +
                                      p.name.substr(p.name.find('.') + 1) + "'"};
    return list;
}

// The weights given are fractions; those not given share what is left equally.
void settleWeights(const YAML::Node& node, std::vector<DescribedComponent>* components) {
    // given sums the weights typed and open counts the components without one. With weights 0.6,
    // none and none, given is 0.6 and open is 2, so each of the two gets (1 - 0.6) / 2 = 0.2.
    double given = 0;
    size_t open = 0;
    for (const DescribedComponent& c : *components) {
        // Written as a negated range so that a NaN, for which both comparisons are false, would be
        // refused too.
        if (c.weight && !(*c.weight >= 0 && *c.weight <= 1))
            throw Refusal{c.line, "a weight is an area fraction from 0 to 1, not " + fit::numberText(*c.weight)};
        given += c.weight.value_or(0.0);
        open += c.weight ? 0 : 1;
    }
    // The fractions typed as 0.7 and 0.3 sum to 1 only to rounding.
    constexpr double kRounding = 1e-9;
    // A sum above 1 is refused in any case, but a sum below 1 only when no component is open to
    // take up the rest. Weights 0.5 and 0.3 are therefore refused, while 0.5, 0.3 and an open one
    // give the last 0.2.
    if (given > 1 + kRounding || (open == 0 && std::fabs(given - 1) > kRounding))
        refuse(node, "the weights of a mixed area sum to 1, not " + fit::numberText(given));
    // The division is reached only for an open component, so open is at least 1. The lower limit
    // of 0 matters when the given weights exceed 1 by rounding, which would otherwise yield a tiny
    // negative weight. Afterwards every component has a weight.
    for (DescribedComponent& c : *components)
        if (!c.weight) c.weight = std::max(0.0, 1 - given) / double(open);
}

std::vector<DescribedComponent> mixture(const YAML::Node& node, const std::string& directory,
                                        bool sample) {
    // One component would be no mixture, and the two-entry minimum also keeps an empty mixture
    // field free to mean a plain measurement, as checkNames reads it.
    if (!node.IsSequence() || node.size() < 2)
        refuse(node, "a mixture lists two or more components: - {label: NAME, weight: W, model: FILE, parameters: ...}");
    std::vector<DescribedComponent> components;
    for (const YAML::Node& entry : node) {
        DescribedComponent c;
        c.line = lineOf(entry);
        checkKeys(mapAt(entry, "a mixture's component"), "a mixture's component",
                  {"label", "model", "weight", "parameters"});
        if (!entry["label"]) refuse(entry, "each component of a mixture needs a label");
        c.label = label(entry["label"]);
        if (entry["model"]) c.modelFile = existingFile(entry["model"], "the model file", directory);
        if (entry["weight"]) c.weight = number(entry["weight"], "a weight");
        if (entry["parameters"]) c.parameters = ownParameters(entry["parameters"], sample);
        components.push_back(std::move(c));
    }
    // Must wait until the whole list is read, because the share of an open component depends on
    // all the weights given.
    settleWeights(node, &components);
    return components;
}

DescribedMeasurement measurement(const YAML::Node& node, const std::string& directory, bool polarised,
                                 bool sample) {
    // Each setting is stored only when its key is present, so the defaults of DescribedMeasurement
    // stand for the rest. The line is kept for refusals that are made after the node is gone.
    DescribedMeasurement m;
    m.line = lineOf(node);
    checkKeys(mapAt(node, "a measurement"), "a measurement",
              {"label", "data", "q-min", "q-max", "q-offset", "dq", "dq-percent", "resolution",
               "unweighted", "objective", "columns", "wavelength", "energy", "wavelengths", "probe",
               "footprint", "beam-width", "sample-length", "theta-offset", "dtheta", "dlambda-over-lambda",
               "parameters", "mixture"});
    if (node["label"]) m.label = label(node["label"]);
    const YAML::Node data = node["data"];
    if (!data) refuse(node, "a measurement needs its data file");
    m.dataLine = lineOf(data);
    // A sample's function is known once it is compiled; a pair of files says spin pair.
    if (polarised || (sample && data.IsMap())) {
        // Reached with something other than a map only when the function is the polarised one,
        // since a sample gets here only if its data are a map. A sample with a single file takes
        // the other branch.
        if (!data.IsMap())
            refuse(data, "Tessan_bmagAll fits a spin pair: data: {up: FILE, down: FILE}");
        checkKeys(data, "a spin pair's data", {"up", "down"});
        if (!data["up"] || !data["down"]) refuse(data, "a spin pair needs both data files, up and down");
        m.dataFile = existingFile(data["up"], "the spin-up data file", directory);
        m.spinDownFile = existingFile(data["down"], "the spin-down data file", directory);
    } else {
        m.dataFile = existingFile(data, "the data file", directory);
    }
    if (node["q-min"]) m.qMin = number(node["q-min"], "q-min");
    if (node["q-max"]) m.qMax = number(node["q-max"], "q-max");
    if (node["q-offset"]) m.qOffset = number(node["q-offset"], "q-offset");
    if (node["dq"]) m.dq = number(node["dq"], "dq");
    if (node["dq-percent"]) m.dqPercent = number(node["dq-percent"], "dq-percent");
    // Tested before the values themselves, and placed at dq-percent. From here on at most one of
    // the two is set.
    if (m.dq && m.dqPercent) refuse(node["dq-percent"], fit::bothGiven("dq", "dq-percent"));
    // The optional is read only when it is set; otherwise the empty text stands for no problem.
    if (std::string why = m.dq ? fit::resolutionProblem("dq", *m.dq) : ""; !why.empty()) refuse(node["dq"], why);
    if (std::string why = m.dqPercent ? fit::resolutionProblem("dq-percent", *m.dqPercent) : ""; !why.empty())
        refuse(node["dq-percent"], why);
    if (node["resolution"]) {
        const std::string kind = text(node["resolution"], "resolution");
        if (std::string why = fit::choiceProblem("resolution", fit::resolutionChoices(), kind); !why.empty())
            refuse(node["resolution"], why);
        // choiceProblem has already refused words outside the list of choices, so this need only
        // tell fwhm from the rest.
        m.resolution = kind == "fwhm" ? ResolutionKind::Fwhm : ResolutionKind::Sigma;
    }
    if (node["unweighted"]) m.unweighted = flag(node["unweighted"], "unweighted");
    if (node["objective"]) {
        const std::string objective = text(node["objective"], "objective");
        if (std::string why = fit::choiceProblem("objective", fit::objectiveChoices(), objective); !why.empty())
            refuse(node["objective"], why);
        m.logObjective = objective == "log";
    }
    // These settings are checked here only for being a text or a finite number. Whether they fit
    // together, or suit the data, is not decided in this function.
    InstrumentSettings& instrument = m.instrument;
    if (node["columns"]) instrument.columns = text(node["columns"], "columns");
    if (node["wavelength"]) instrument.probe.wavelength = number(node["wavelength"], "wavelength");
    if (node["energy"]) instrument.probe.energy = number(node["energy"], "energy");
    if (node["wavelengths"]) instrument.probe.wavelengths = text(node["wavelengths"], "wavelengths");
    if (node["probe"]) instrument.probe.probe = text(node["probe"], "probe");
    if (node["footprint"]) instrument.footprint = text(node["footprint"], "footprint");
    if (node["beam-width"]) instrument.beamWidth = number(node["beam-width"], "beam-width");
    if (node["sample-length"]) instrument.sampleLength = number(node["sample-length"], "sample-length");
    if (node["theta-offset"]) instrument.thetaOffset = number(node["theta-offset"], "theta-offset");
    if (node["dtheta"]) instrument.dTheta = number(node["dtheta"], "dtheta");
    if (node["dlambda-over-lambda"])
        instrument.dLambdaOverLambda = number(node["dlambda-over-lambda"], "dlambda-over-lambda");
    if (node["parameters"]) m.parameters = ownParameters(node["parameters"], sample);
    if (node["mixture"]) {
        if (polarised) refuse(node["mixture"], "spin pairs are not mixed: each is one call for both spin states");
        // Refused because a mixed measurement's own parameter list has no use: checkNames takes
        // the names from the components alone.
        if (node["parameters"])
            refuse(node["parameters"], "a mixed area's parameters are its components': give them there");
        m.mixture = mixture(node["mixture"], directory, sample);
    }
    return m;
}

// Settles which names are shared and which belong to one measurement. A parameter may be written
// in the shared section as label.name or in the measurement's entry as name, but not both ways.
// Nor may a bare name be shared and a measurement's own at once. It runs after all measurements
// and shared parameters are read, since either may refer to the other.
void checkNames(const FitDescription& d) {
    // The labels that name parameters: a measurement's, or its components' for a mixture.
    std::set<std::string> labels;
    // Holds pointers to the parameter lists inside d, which stay valid because d is const here and
    // outlives them. A mixture contributes one claim per component and none under its own label,
    // so its label cannot be used before a dot.
    std::vector<std::pair<std::string, const std::vector<DescribedParameter>*>> claims;
    for (const DescribedMeasurement& m : d.measurements) {
        if (m.mixture.empty()) claims.push_back({m.label, &m.parameters});
        for (const DescribedComponent& c : m.mixture) claims.push_back({c.label, &c.parameters});
    }
    for (const auto& claim : claims) labels.insert(claim.first);
    // Every bare name a measurement claims, with where it was claimed.
    std::vector<std::pair<std::string, int>> own;
    for (const auto& claim : claims)
        for (const DescribedParameter& p : *claim.second) own.push_back({p.name, p.line});
    for (const DescribedParameter& p : d.parameters) {
        // The first dot splits the name. A label cannot hold a dot, so for a sample
        // 'h2o.Fe.thickness' splits into the label h2o and the sample's own name Fe.thickness.
        const size_t dot = p.name.find('.');
        if (dot == std::string::npos) continue;
        const std::string label = p.name.substr(0, dot);
        // Only a sample has shared names with a dot. With a model, a prefix that is not a label
        // goes on to the refusal below.
        if (!d.sampleFile.empty() && !labels.count(label)) continue;  // a sample's shared name
        if (!labels.count(label)) {
            std::string known;
            for (const std::string& l : labels) known += (known.empty() ? "" : ", ") + l;
            throw Refusal{p.line, "'" + p.name + "' names measurement '" + label +
                                      "', which does not exist; the measurements are " + known};
        }
        // Looks for the same parameter under the same label: a shared 'h2o.roughness' clashes with
        // 'roughness' inside the entry labelled h2o, but not with 'roughness' in another entry.
        for (const auto& claim : claims)
            if (claim.first == label)
                for (const DescribedParameter& q : *claim.second)
                    if (q.name == p.name.substr(dot + 1))
                        throw Refusal{p.line, "'" + p.name + "' is also given in its measurement's entry at line " +
                                                  std::to_string(q.line)};
        // Adding the labelled names to own lets the next loop catch 'h2o.roughness' and a bare
        // 'roughness' that both stand in the shared section. That is why it is a second loop: own
        // must be complete first, whatever the order in the file.
        own.push_back({p.name.substr(dot + 1), p.line});
    }
    for (const DescribedParameter& p : d.parameters) {
        const size_t dot = p.name.find('.');
        // Passes over names that belong to one label. What remains is truly shared: the bare names
        // and, for a sample, dotted names whose prefix is no label, which are compared whole.
        if (dot != std::string::npos && (d.sampleFile.empty() || labels.count(p.name.substr(0, dot))))
            continue;
        for (const auto& [name, line] : own)
            if (name == p.name)
                throw Refusal{p.line, "'" + p.name + "' is shared here but a measurement's own at line " +
                                          std::to_string(line) + "; make it one or the other"};
    }
}

// A file of a series, or the files a pattern (*, ?, [...]) matches, sorted.
void seriesFiles(const YAML::Node& node, const std::string& directory, std::vector<std::string>* files) {
    const std::string path = resolvedPath(directory, text(node, "a file of the series"));
    // A name without wildcard characters is taken as it stands, and this function does not test
    // whether the file exists. A pattern is expanded, and must match something.
    if (path.find_first_of("*?[") == std::string::npos) {
        files->push_back(path);
        return;
    }
    // Zeroed so that globfree has a defined structure to work on even when the search fails. glob
    // sorts its matches by name unless told otherwise, and that order becomes the order of the
    // series.
    glob_t found{};
    const int status = glob(path.c_str(), 0, nullptr, &found);
    if (status == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i) files->push_back(found.gl_pathv[i]);
    // Freed before the refusals below, which throw and would skip it. The names were copied into
    // files by then.
    globfree(&found);
    if (status == GLOB_NOMATCH) refuse(node, "no file matches '" + path + "'");
    if (status != 0) refuse(node, "cannot search for '" + path + "'");
}

DescribedSeries series(const YAML::Node& node, const std::string& directory) {
    DescribedSeries s;
    s.line = lineOf(node);
    checkKeys(mapAt(node, "series"), "series",
              {"files", "values", "key", "regex", "start", "shared", "strict", "q-min", "q-max",
               "q-offset", "dq", "dq-percent", "resolution", "unweighted"});
    const YAML::Node files = node["files"];
    if (!files) refuse(node, "a series needs its files (files: [FILE, ...])");
    if (files.IsSequence()) {
        // Patterns and plain names may be mixed. Their files are appended in the order of the
        // list, which matters because values are given one per file.
        for (const YAML::Node& file : files) seriesFiles(file, directory, &s.files);
    } else {
        seriesFiles(files, directory, &s.files);
    }
    if (s.files.empty()) refuse(files, "a series needs at least one file");
    // Tested after the patterns are expanded, because one short pattern can match many files.
    if (s.files.size() > fit::kSeriesCurveRange.highest)
        refuse(files, fit::countOutOfRange("the files of a series", fit::kSeriesCurveRange,
                                           std::to_string(s.files.size())));
    // A node converts to true when its key is present, so the sum counts the ways used. None at
    // all is accepted here.
    const int sources = int(bool(node["values"])) + int(bool(node["key"])) + int(bool(node["regex"]));
    if (sources > 1) refuse(node, "values, key and regex are three ways to give the series values; use one of them");
    if (node["values"]) {
        if (!node["values"].IsSequence()) refuse(node["values"], "values is a list of numbers, one per file");
        for (const YAML::Node& value : node["values"]) s.values.push_back(number(value, "a series value"));
        // A flag of its own records that values came from the description. Their count is compared
        // with the number of files found, not with the number of entries typed, since a pattern
        // may stand for several.
        s.valuesGiven = true;
        std::string why;
        if (!checkSeriesValueCount("series values", s.values.size(), s.files.size(), &why))
            refuse(node["values"], why);
    }
    if (node["key"]) s.key = text(node["key"], "key");
    if (node["regex"]) {
        s.regex = text(node["regex"], "regex");
        std::string why;
        // Compiled only to have a bad pattern refused at its line; the text is what the
        // description keeps.
        if (!SeriesNamePattern::compile("regex", s.regex, &why)) refuse(node["regex"], why);
    }
    if (node["start"]) {
        s.start = text(node["start"], "start");
        if (s.start != "warm" && s.start != "independent")
            refuse(node["start"], "start is warm or independent, not '" + s.start + "'");
    }
    if (node["shared"]) {
        if (!node["shared"].IsSequence()) refuse(node["shared"], "shared is a list of parameter names");
        for (const YAML::Node& name : node["shared"]) s.shared.push_back(text(name, "a shared parameter's name"));
        // start can be used as the place of the error because a non-empty s.start means that its
        // key was given. An empty shared list does not conflict with start.
        if (!s.shared.empty() && !s.start.empty())
            refuse(node["start"], fit::jointWithSeparateFits("shared", "start"));
    }
    if (node["strict"]) s.strict = flag(node["strict"], "strict");
    if (node["q-min"]) s.qMin = number(node["q-min"], "q-min");
    if (node["q-max"]) s.qMax = number(node["q-max"], "q-max");
    if (node["q-offset"]) s.qOffset = number(node["q-offset"], "q-offset");
    if (node["dq"]) s.dq = number(node["dq"], "dq");
    if (node["dq-percent"]) s.dqPercent = number(node["dq-percent"], "dq-percent");
    if (s.dq && s.dqPercent) refuse(node["dq-percent"], fit::bothGiven("dq", "dq-percent"));
    if (std::string why = s.dq ? fit::resolutionProblem("dq", *s.dq) : ""; !why.empty()) refuse(node["dq"], why);
    if (std::string why = s.dqPercent ? fit::resolutionProblem("dq-percent", *s.dqPercent) : ""; !why.empty())
        refuse(node["dq-percent"], why);
    if (node["resolution"]) {
        const std::string kind = text(node["resolution"], "resolution");
        if (std::string why = fit::choiceProblem("resolution", fit::resolutionChoices(), kind); !why.empty())
            refuse(node["resolution"], why);
        s.resolution = kind == "fwhm" ? ResolutionKind::Fwhm : ResolutionKind::Sigma;
    }
    if (node["unweighted"]) s.unweighted = flag(node["unweighted"], "unweighted");
    return s;
}

}  // namespace

bool parseFitDescription(const std::string& text, const std::string& source,
                         const std::string& directory, FitDescription* description,
                         std::string* error) {
    // Filled locally and moved out at the end, so a refusal halfway leaves the caller's
    // description as it was. The source is set first because the handlers below use d.at to name
    // the place.
    FitDescription d;
    d.source = source;
    try {
        const YAML::Node root = YAML::Load(text);
        if (!root.IsMap()) refuse(root, "a fit description is a map: function, model, measurements, parameters");
        checkKeys(root, "the description", {"function", "model", "sample", "probe", "energy",
                                            "wavelength", "set", "measurements", "parameters",
                                            "series"});
        if (root["function"]) {
            // Qualified because the parameter text hides the helper function of the same name.
            d.function = tessan::cli::text(root["function"], "function");
            d.functionLine = lineOf(root["function"]);
        }
        if (root["model"] && root["sample"]) refuse(root["sample"], fit::bothGiven("model:", "sample:"));
        if (root["sample"]) {
            d.sampleFile = existingFile(root["sample"], "the sample file", directory);
            d.modelLine = lineOf(root["sample"]);
            if (root["probe"]) d.probe = tessan::cli::text(root["probe"], "probe");
            if (root["energy"]) d.energy = number(root["energy"], "energy");
            if (root["wavelength"]) d.wavelength = number(root["wavelength"], "wavelength");
        } else {
            // With a model these keys would have no effect, so they are refused rather than
            // silently ignored. For a sample they are optional and read above.
            for (const char* key : {"probe", "energy", "wavelength"})
                if (root[key]) refuse(root[key], std::string(key) + " says how a sample: is seen; this description has a model:");
            if (!root["model"]) refuse(root, "the description needs its model file (model: FILE) or a sample (sample: FILE)");
            d.modelFile = existingFile(root["model"], "the model file", directory);
            d.modelLine = lineOf(root["model"]);
        }
        if (root["set"]) {
            for (const auto& entry : mapAt(root["set"], "set")) {
                const GlobalSetting global{tessan::cli::text(entry.first, "a global's name"),
                                           number(entry.second, "a global's value")};
                // Each setting is tested by itself, so that the refusal falls on the line of the
                // one at fault.
                if (std::string why = globalsProblem({global}, "set:"); !why.empty()) refuse(entry.first, why);
                d.globals.push_back(global);
            }
        }
        if (root["series"]) {
            if (root["measurements"])
                refuse(root["measurements"], "a series fits each of its files with the model; give "
                                             "series or measurements, not both");
            if (d.function == "Tessan_bmagAll")
                refuse(root["series"], "a series fits single curves; Tessan_bmagAll fits spin pairs");
            // The series is read before the shared parameters, so of two mistakes the one in the
            // series is reported first, wherever it stands in the text.
            d.series = series(root["series"], directory);
            if (root["parameters"]) d.parameters = parameters(root["parameters"]);
            // A sample's names hold a '.' of their own (Fe.thickness).
            for (const DescribedParameter& p : d.parameters)
                if (d.sampleFile.empty() && p.name.find('.') != std::string::npos)
                    throw Refusal{p.line, "a series has no labels; name the parameter without one: '" +
                                              p.name.substr(p.name.find('.') + 1) + "'"};
            *description = std::move(d);
            // Returns before the measurement checks: a series has no measurement entries and
            // therefore no labels for checkNames to compare.
            return true;
        }
        const YAML::Node list = root["measurements"];
        // A missing list has no line of its own, so the refusal then points at the whole
        // description.
        if (!list || !list.IsSequence() || list.size() == 0)
            refuse(list ? list : root, "the description needs a list of measurements");
        // The function's name must be known before the measurements are read, because it decides
        // whether data is one file or an up and down pair.
        const bool polarised = d.function == "Tessan_bmagAll";
        std::set<std::string> labels;
        uint64_t curves = 0;
        for (const YAML::Node& node : list) {
            d.measurements.push_back(measurement(node, directory, polarised, !d.sampleFile.empty()));
            const DescribedMeasurement& m = d.measurements.back();
            // A mixture counts once per component and a plain measurement once: two plain ones and
            // a mixture of three make 5.
            curves += std::max<uint64_t>(1, m.mixture.size());
            // A single measurement may go without a label, because then no name needs one to tell
            // measurements apart.
            if (list.size() > 1 && m.label.empty())
                throw Refusal{m.line, "with several measurements each needs a label"};
            // Measurements and mixture components share one set of labels, so a component may not
            // reuse the label of its own measurement or of any entry before it.
            if (!labels.insert(m.label).second)
                throw Refusal{m.line, "two measurements are labelled '" + m.label + "'"};
            for (const DescribedComponent& c : m.mixture) {
                if (!labels.insert(c.label).second)
                    throw Refusal{c.line, "the label '" + c.label + "' is used twice"};
            }
        }
        // Counted before any data file is read.
        if (curves > fit::kMeasurementRange.highest)
            refuse(list, fit::countOutOfRange("the measurements of a description (a mixture's components each one)",
                                              fit::kMeasurementRange, std::to_string(curves)));
        if (root["parameters"]) d.parameters = parameters(root["parameters"]);
        checkNames(d);
    } catch (const Refusal& refusal) {
        *error = d.at(refusal.line) + refusal.why;
        return false;
    } catch (const YAML::Exception& e) {
        *error = d.at(e.mark.line + 1) + e.msg;
        return false;
    }
    *description = std::move(d);
    return true;
}

bool readFitDescription(const std::string& path, FitDescription* description, std::string* error) {
    std::string content;
    if (!readTextFile(path, &content, error)) return false;
    // The parent of a bare file name is empty, which resolvedPath takes as no directory, so the
    // paths inside then count from the working directory.
    return parseFitDescription(content, path, std::filesystem::path(path).parent_path().string(),
                               description, error);
}

}  // namespace tessan::cli
