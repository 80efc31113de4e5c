#include "cli/commands/reflect_command.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "cli/commands/exit_codes.h"
#include "cli/commands/misuse.h"
#include "cli/commands/reflect_options.h"
#include "cli/formats/igor_text.h"
#include "cli/formats/table_writer.h"
#include "cli/formats/wave_file.h"
#include "cli/model/block_rules.h"
#include "cli/model/example_model.h"
#include "cli/model/function_shape.h"
#include "cli/model/model_evaluation.h"
#include "cli/model/plugin_location.h"
#include "cli/model/reflect_result.h"
#include "cli/output/output_files.h"
#include "cli/plots/figure_renderer.h"
#include "cli/plots/reflect_plot.h"

namespace tessan::cli {

namespace {

// The plug-in's code for a coefficient wave whose length does not fit its layer count.
constexpr int kCoefficientCountCode = 10004;

// The globals the plug-in reads; anything else is a typing error.
const char* const kKnownGlobals[] = {"Vmullayers", "Vappendlayer", "Vmulrep", "V_gausspoints"};

int usageError(std::ostream& err, const std::string& why) {
    return reportMisuse(err, "reflect", why);
}

int inputError(std::ostream& err, const std::string& why) {
    err << why << '\n';
    return kExitUsage;
}

std::string globalsProblem(const std::vector<GlobalSetting>& globals) {
    for (const GlobalSetting& global : globals) {
        bool known = false;
        for (const char* name : kKnownGlobals) known = known || global.first == name;
        if (!known) {
            return "--set " + global.first + ": the plug-in reads no global '" + global.first +
                   "'; it reads Vmullayers, Vappendlayer, Vmulrep and V_gausspoints";
        }
    }
    return gaussPointsProblem(globals);
}

// The declared function reflect can evaluate, or a message saying why not.
std::string functionProblem(const standin::Plugin& plugin, const std::string& name,
                            const ReflectFunction* known) {
    const standin::Declarations& declarations = plugin.declarations();
    int index = declarations.indexOf(name);
    if (index < 0) {
        std::string names;
        for (const auto& function : declarations.functions) names += " " + function.name;
        return "unknown function '" + name + "'; the plug-in declares" + names;
    }
    if (plugin.entryPoint(index) == nullptr) return name + " is not available in this plug-in";
    Shape shape = shapeOf(declarations.functions[static_cast<size_t>(index)]);
    if (known == nullptr || shape != (known->pointFunction ? Shape::Point : Shape::AllAtOnce)) {
        return "reflect cannot evaluate " + name + "; 'tessan-host call " + name +
               "' calls it with waves of your own";
    }
    return "";
}

std::string tableText(const std::vector<NamedColumn>& table, const std::string& path) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool igorText = tail == ".itx";
    return igorText ? formatIgorText(table) : formatTable(table);
}

struct Inputs {
    std::vector<double> coefficients;
    std::string modelName;
    MeasuredData data;
    bool hasData = false;
    std::vector<double> q;
};

// Reads the model and the data; returns an exit status, kExitSuccess to go on.
int readInputs(const ReflectOptions& options, const ReflectFunction* function, Inputs* inputs,
               std::ostream& err) {
    std::string error;
    if (!options.modelFile.empty()) {
        if (!readWaveFile(options.modelFile, &inputs->coefficients, &error)) {
            return inputError(err, error);
        }
        inputs->modelName = options.modelFile;
    } else if (function != nullptr) {
        ExampleModel example = exampleModel(function->layout);
        inputs->coefficients = example.coefficients;
        inputs->modelName = example.description;
    }
    if (options.dataFile.empty()) {
        inputs->q = qGrid(options.qRange);
        return kExitSuccess;
    }
    if (function != nullptr && function->result != ResultKind::Reflectivity) {
        return usageError(err, options.function +
                                   (function->result == ResultKind::SpinStates
                                        ? " gives two spin states, which one data file cannot "
                                          "be compared with"
                                        : " gives the amplitude Re r, which measured "
                                          "reflectivity cannot be compared with") +
                                   "; give --q-range instead of --data");
    }
    if (!readDataFile(options.dataFile, options.resolution, &inputs->data, &error)) {
        return inputError(err, error);
    }
    inputs->hasData = true;
    inputs->q = inputs->data.q;
    return kExitSuccess;
}

void printNotes(const ReflectOptions& options, const ReflectFunction& function,
                const Inputs& inputs, std::ostream& err) {
    if (!inputs.hasData) return;
    if (!inputs.data.dq.empty() && !function.smears) {
        err << "note: " << function.name << " does not smear; the dQ column of " << options.dataFile
            << " is not used\n";
    }
    if (inputs.data.dr.empty()) {
        err << "note: " << options.dataFile << " has no dR column, so there is no chi^2\n";
    }
}

}  // namespace

int runReflectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ReflectOptions options;
    if (std::optional<int> status = parseReflectOptions(args, &options, out, err)) return *status;
    std::string error;
    std::string problem = globalsProblem(options.globals);
    if (!problem.empty()) return usageError(err, problem);
    RunFiles files;
    files.input("--model", options.modelFile);
    files.input("--data", options.dataFile);
    files.input("--plugin", options.pluginPath);
    files.output("-o", options.outputFile);
    files.output("--plot", options.plotFile);
    if (!checkDistinctFiles(files, &error)) return usageError(err, error);
    const ReflectFunction* function = findReflectFunction(options.function);
    Inputs inputs;
    int status = readInputs(options, function, &inputs, err);
    if (status != kExitSuccess) return status;

    standin::Host host;
    for (const GlobalSetting& global : options.globals) host.setGlobal(global.first, global.second);
    std::unique_ptr<standin::Plugin> plugin = loadPlugin(host, options.pluginPath, &error);
    if (!plugin) return inputError(err, "tessan-host: " + error);
    problem = functionProblem(*plugin, options.function, function);
    if (!problem.empty()) return usageError(err, problem);
    printNotes(options, *function, inputs, err);
    for (const std::string& warning : blockWarnings(function->layout, inputs.coefficients,
                                                    options.globals, function->pointFunction))
        err << "warning: " << warning << '\n';

    ReflectResult result;
    result.function = function;
    result.modelName = inputs.modelName;
    result.q = inputs.q;
    result.smeared = function->smears && inputs.hasData && !inputs.data.dq.empty();
    if (inputs.hasData) {
        result.data = &inputs.data;
        result.dataName = options.dataFile;
    }
    int code =
        evaluateModel(host, *plugin, *function, inputs.coefficients, inputs.q,
                      result.smeared ? inputs.data.dq : std::vector<double>{}, &result.curves);
    if (code != 0) {
        bool badInput = code >= 10000;
        err << (badInput ? inputs.modelName : options.function) << ": code " << code << ": "
            << plugin->declarations().messageFor(code);
        if (code == kCoefficientCountCode)
            err << " (" << coefficientCountExplanation(function->layout, inputs.coefficients,
                                                       options.globals)
                << ")";
        err << '\n';
        return badInput ? kExitUsage : kExitFunctionFailed;
    }

    std::vector<NamedColumn> table = resultTable(result);
    std::vector<OutputFile> outputs;
    if (!options.outputFile.empty()) {
        outputs.push_back({options.outputFile, tableText(table, options.outputFile)});
    }
    if (!options.plotFile.empty()) {
        Figure figure = resultFigure(result, options.rq4);
        for (const std::string& warning : figureWarnings(figure))
            err << "warning: --plot " << options.plotFile << ": " << warning << '\n';
        std::string picture;
        if (!renderFigure(figure, *plotFormatFor(options.plotFile), &picture, &error))
            return inputError(err, "tessan-host: " + error);
        outputs.push_back({options.plotFile, std::move(picture)});
    }
    if (!writeOutputFiles(outputs, &error)) {
        err << "tessan-host: " << error << '\n';
        return kExitNotWritten;
    }
    if (options.outputFile.empty()) out << formatTable(table);
    std::optional<double> chi2 = chiSquaredPerPoint(result);
    if (chi2) {
        char text[80];
        std::snprintf(text, sizeof text, "chi^2 per point: %.6g (%zu points)\n", *chi2,
                      result.q.size());
        err << text;
    }
    return kExitSuccess;
}

}  // namespace tessan::cli
