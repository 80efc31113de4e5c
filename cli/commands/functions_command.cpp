#include "cli/commands/functions_command.h"

#include <memory>

#include "cli/commands/command_line.h"
#include "cli/commands/exit_codes.h"
#include "cli/model/plugin_location.h"
#include "cli/model/reflect_functions.h"

namespace tessan::cli {

namespace {

const char kAbout[] =
    "usage: tessan-host functions [--plugin PATH]\n"
    "\n"
    "Lists the plug-in's functions in the order of its function table, each with its\n"
    "parameters as the plug-in declares them (name: wave or number) and what it computes.\n";

const char kFooter[] =
    "example:\n"
    "  tessan-host functions\n";

std::string kindName(standin::ParamKind kind) {
    return kind == standin::ParamKind::Wave ? "wave" : "number";
}

}  // namespace

int runFunctionsCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    std::string pluginPath;
    CommandLine line("functions", kAbout, kFooter);
    line.text("--plugin", &pluginPath, "PATH",
              "the plug-in module (default: the one built beside this program)");
    if (std::optional<int> status = line.parse(args, out, err)) return *status;
    standin::Host host;
    std::string error;
    std::unique_ptr<standin::Plugin> plugin = loadPlugin(host, pluginPath, &error);
    if (!plugin) {
        err << "tessan-host: " << error << '\n';
        return kExitUsage;
    }
    for (const standin::FunctionDeclaration& function : plugin->declarations().functions) {
        out << function.index << "  " << function.name << '(';
        for (size_t p = 0; p < function.parameters.size(); ++p) {
            out << (p > 0 ? ", " : "") << function.parameters[p].name << ": "
                << kindName(function.parameters[p].kind);
        }
        out << ")\n   ";
        const ReflectFunction* known = findReflectFunction(function.name);
        if (known != nullptr) out << ' ' << known->summary << ';';
        out << (function.threadSafe ? " thread-safe" : " main thread only");
        if (plugin->entryPoint(function.index) == nullptr) out << "; not provided by this module";
        out << '\n';
    }
    return kExitSuccess;
}

}  // namespace tessan::cli
