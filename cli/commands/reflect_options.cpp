#include "cli/commands/reflect_options.h"

#include "cli/output/number_text.h"

namespace tessan::cli {

namespace {

// Options and how many values follow each.
int valueCount(const std::string& option) {
    if (option == "--q-range") return 3;
    for (const char* withValue : {"--model", "--data", "--function", "--set", "-o", "--output",
                                  "--plot", "--resolution", "--plugin"}) {
        if (option == withValue) return 1;
    }
    if (option == "--log" || option == "--rq4") return 0;
    return -1;
}

bool setOnce(const std::string& option, const std::string& value, std::string* field,
             std::string* error) {
    if (!field->empty()) {
        *error = option + " given twice";
        return false;
    }
    *field = value;
    return true;
}

bool parseQRange(const std::vector<std::string>& values, ReflectOptions* options,
                 std::string* error) {
    if (options->hasQRange) {
        *error = "--q-range given twice";
        return false;
    }
    QRange& range = options->qRange;
    if (!parseNumber(values[0], &range.min) || !parseNumber(values[1], &range.max) ||
        !parseCount(values[2], &range.points)) {
        *error = "--q-range needs QMIN QMAX N (two numbers and a count), not '" + values[0] + " " +
                 values[1] + " " + values[2] + "'";
        return false;
    }
    options->hasQRange = true;
    return true;
}

bool parseOption(const std::string& option, const std::vector<std::string>& values,
                 ReflectOptions* options, std::string* error) {
    if (option == "--q-range") return parseQRange(values, options, error);
    if (option == "--log") return (options->qRange.logSpacing = true);
    if (option == "--rq4") return (options->rq4 = true);
    const std::string& value = values[0];
    if (option == "--model") return setOnce(option, value, &options->modelFile, error);
    if (option == "--data") return setOnce(option, value, &options->dataFile, error);
    if (option == "-o" || option == "--output") {
        return setOnce("-o", value, &options->outputFile, error);
    }
    if (option == "--plot") return setOnce(option, value, &options->plotFile, error);
    if (option == "--plugin") return setOnce(option, value, &options->pluginPath, error);
    if (option == "--function") {
        options->function = value;
        return true;
    }
    if (option == "--resolution") {
        if (value != "fwhm" && value != "sigma") {
            *error = "--resolution is fwhm or sigma, not '" + value + "'";
            return false;
        }
        options->resolution = value == "fwhm" ? ResolutionKind::Fwhm : ResolutionKind::Sigma;
        return true;
    }
    GlobalSetting global;
    if (!parseGlobalSetting(value, &global, error)) return false;
    options->globals.push_back(global);
    return true;
}

}  // namespace

bool parseReflectOptions(const std::vector<std::string>& args, ReflectOptions* options,
                         std::string* error) {
    ReflectOptions parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            return true;
        }
        int count = valueCount(arg);
        if (count < 0) {
            *error =
                (arg.size() > 1 && arg[0] == '-' ? "unknown option '" : "unexpected argument '") +
                arg + "'";
            return false;
        }
        if (args.size() - i - 1 < static_cast<size_t>(count)) {
            *error = arg + (count == 1 ? " needs a value" : " needs QMIN QMAX N");
            return false;
        }
        std::vector<std::string> values(args.begin() + i + 1, args.begin() + i + 1 + count);
        if (!parseOption(arg, values, &parsed, error)) return false;
        i += count;
    }
    if (!parsed.dataFile.empty() && parsed.hasQRange) {
        *error = "give either --data or --q-range, not both";
        return false;
    }
    if (!parsed.dataFile.empty() && parsed.qRange.logSpacing) {
        *error = "--log spaces the computed Q values; with --data the Q values come from the file";
        return false;
    }
    if (parsed.resolution && parsed.dataFile.empty()) {
        *error = "--resolution tells how to read the dQ column of --data FILE; no --data given";
        return false;
    }
    std::string problem = qRangeProblem(parsed.qRange);
    if (!problem.empty()) {
        *error = "--q-range: " + problem;
        return false;
    }
    *options = std::move(parsed);
    return true;
}

}  // namespace tessan::cli
