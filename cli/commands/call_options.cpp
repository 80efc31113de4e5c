#include "cli/commands/call_options.h"

#include "cli/commands/global_setting.h"
#include "cli/output/number_text.h"

namespace tessan::cli {

namespace {

bool setOnce(const std::string& option, const std::string& value, std::string* field,
             std::string* error) {
    if (!field->empty()) {
        *error = option + " given twice";
        return false;
    }
    *field = value;
    return true;
}

bool parseOption(const std::string& option, const std::string& value, CallOptions* options,
                 std::string* error) {
    if (option == "--coef") return setOnce(option, value, &options->coefFile, error);
    if (option == "--x") return setOnce(option, value, &options->xFile, error);
    if (option == "--y") return setOnce(option, value, &options->yFile, error);
    if (option == "--plugin") return setOnce(option, value, &options->pluginPath, error);
    if (option == "--q") {
        if (options->hasQ || !parseNumber(value, &options->q)) {
            *error = options->hasQ ? "--q given twice" : "--q: not a number: '" + value + "'";
            return false;
        }
        options->hasQ = true;
        return true;
    }
    if (option == "--points") {
        if (options->hasPoints || !parseCount(value, &options->points)) {
            *error = options->hasPoints ? "--points given twice"
                                        : "--points: not a count of points: '" + value + "'";
            return false;
        }
        options->hasPoints = true;
        return true;
    }
    GlobalSetting global;
    if (!parseGlobalSetting(value, &global, error)) return false;
    options->globals.push_back(global);
    return true;
}

bool takesValue(const std::string& option) {
    return option == "--coef" || option == "--q" || option == "--x" || option == "--points" ||
           option == "--y" || option == "--set" || option == "--plugin";
}

}  // namespace

bool parseCallOptions(const std::vector<std::string>& args, CallOptions* options,
                      std::string* error) {
    CallOptions parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            return true;
        }
        if (arg == "--y-complex") {
            parsed.yComplex = true;
        } else if (takesValue(arg)) {
            if (i + 1 == args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            if (!parseOption(arg, args[++i], &parsed, error)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option '" + arg + "'";
            return false;
        } else if (parsed.function.empty()) {
            parsed.function = arg;
        } else {
            *error = "unexpected argument '" + arg + "'";
            return false;
        }
    }
    if (parsed.function.empty()) {
        *error = "no FUNCTION given";
        return false;
    }
    if (parsed.coefFile.empty()) {
        *error = "--coef FILE is required";
        return false;
    }
    if (parsed.hasQ && !parsed.xFile.empty()) {
        *error = "give either --q or --x, not both";
        return false;
    }
    *options = std::move(parsed);
    return true;
}

}  // namespace tessan::cli
