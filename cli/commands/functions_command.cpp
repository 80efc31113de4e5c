/*
 * Answers one of two questions: which functions a plug-in declares, or what the entries of one
 * function's coefficient wave mean. The options are parsed first. With --layout the answer comes
 * from the program's own layout tables and no plug-in is loaded; otherwise the plug-in is loaded
 * and its declarations are walked in the order it lists them. Answers go to `out`, complaints to
 * `err`, and the value returned is the exit status.
 */
#include "cli/commands/functions_command.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/commands/command_line.h"
#include "cli/commands/exit_codes.h"
#include "cli/model/plugin_location.h"
#include "cli/model/reflect_functions.h"
#include "fit/problem/host_side.h"
#include "kernels/model/coefficient_layouts.h"

namespace tessan::cli {

namespace {

const char kAbout[] =
    "usage: tessan-host functions [--plugin PATH]\n"
    "       tessan-host functions --layout NAME [--layers N] [--block M]\n"
    "\n"
    "Lists the plug-in's functions in the order of its function table, each with its\n"
    "parameters as the plug-in declares them (name: wave or number) and what it computes.\n"
    "With --layout, prints the coefficient wave a function reads instead: each entry's\n"
    "index, name (as 'tessan-host fit --vary' takes it) and unit, then the parameters\n"
    "the host adds.\n";

const char kFooter[] =
    "Exit status: 0 success; 1 the list could not be written; 2 bad usage or a plug-in\n"
    "that cannot be loaded.\n"
    "\n"
    "examples:\n"
    "  tessan-host functions\n"
    "  tessan-host functions --layout TessanAll --layers 2\n"
    "  tessan-host functions --layout Tessan_imagAll --layers 1 --block 2\n";

// Prints a headline, one row per entry of the expanded layout, then the parameters the host
// applies itself, which have no index because they are not in the wave. An unknown function is a
// usage error and leaves `out` untouched.
int printLayout(const std::string& function, int64_t layers, int64_t blockLayers,
                std::ostream& out, std::ostream& err) {
    CoefficientLayout layout = CoefficientLayout::Real;
    if (!layoutOfFunction(function, &layout)) {
        err << "tessan-host functions: --layout " << function
            << ": no such function; the layouts are those of Tessan, TessanAll, Tessan_imag, "
               "Tessan_imagAll, Tessan_bmagAll and parrattReflectance\n";
        return kExitUsage;
    }
    const std::vector<LayoutEntry> entries = expandLayout(layout, layers, blockLayers);
    out << function << ": the " << layoutDescription(layout).name << " layout, " << layers
        << (layers == 1 ? " layer" : " layers") << ", " << blockLayers
        << (blockLayers == 1 ? " block layer" : " block layers") << ": " << entries.size()
        << " entries\n";
    // Pads the index to 7 columns and the name to 20, so that units start at column 27 and notes
    // at 39. An index "12" gets 5 spaces; a text that fills its column still gets one, so
    // neighbours never run together.
    auto row = [&out](const std::string& index, const std::string& name, std::string_view unit,
                      const std::string& note) {
        std::string line = index + std::string(index.size() < 7 ? 7 - index.size() : 1, ' ') +
                           name + std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') +
                           std::string(unit);
        if (!note.empty()) {
            // The note is aligned by characters, not bytes: UTF-8 continuation bytes have the form
            // 10xxxxxx and are left out of the count, so a two-byte "Å" in a unit counts as one
            // column.
            size_t shown = 0;
            for (unsigned char c : line) shown += (c & 0xC0) != 0x80;
            line += std::string(shown < 39 ? 39 - shown : 1, ' ') + note;
        }
        out << line << '\n';
    };
    row("index", "name", "unit", "");
    for (const LayoutEntry& entry : entries) {
        row(std::to_string(entry.index), entry.name, entry.unit,
            entry.index == 0 ? "the number of layers, never fitted" : "");
    }
    out << "host side (not in the coefficient wave):\n";
    // Matched to the first three of kHostSideFields by position: a change of order there needs the
    // same change here.
    const char* notes[] = {"added to every measured Q before the call",
                           "a constant resolution, FWHM (or sigma)",
                           "100 dQ/Q at Q + qOffset, FWHM (or sigma)"};
    for (size_t i = 0; i < 3; ++i) {
        row("", std::string(fit::kHostSideFields[i].name), fit::kHostSideFields[i].unit, notes[i]);
    }
    out << "host side of an angle scan (data in 2θ or θ, --columns):\n";
    // Matched by position too, to the first four of kAngleSideFields.
    const char* angleNotes[] = {"added to every measured θ before Q is formed (--theta-offset)",
                                "the beam's divergence in place of a dtheta column (--dtheta)",
                                "the footprint's beam width (--beam-width)",
                                "the footprint's sample length (--sample-length)"};
    for (size_t i = 0; i < 4; ++i) {
        row("", std::string(fit::kAngleSideFields[i].name), fit::kAngleSideFields[i].unit, angleNotes[i]);
    }
    return kExitSuccess;
}

std::string kindName(standin::ParamKind kind) {
    return kind == standin::ParamKind::Wave ? "wave" : "number";
}

}  // namespace

int runFunctionsCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    std::string pluginPath, layout;
    std::optional<int64_t> layers, blockLayers;
    CommandLine line("functions", kAbout, kFooter);
    line.text("--plugin", &pluginPath, "PATH",
              "the plug-in module (default: the one installed or built with this program)");
    line.text("--layout", &layout, "NAME", "print the coefficient layout of function NAME");
    line.count("--layers", &layers, "with --layout: the number of layers (default 1)");
    line.count("--block", &blockLayers,
               "with --layout: the layers of the repeated block (default 0)");
    // A status from the parser ends the command here, before a plug-in is loaded.
    if (std::optional<int> status = line.parse(args, out, err)) return *status;
    // The counts are optionals so that a count typed without --layout is refused even when it
    // equals the default, as in `--layers 1`.
    if (layout.empty() && (layers || blockLayers)) {
        return line.misuse(err, "--layers and --block belong to --layout NAME");
    }
    if (!layout.empty()) {
        // Checked before the layout is expanded, since the entries are all built in memory before
        // the first is printed. The limit itself, 10000, is accepted.
        if (layers.value_or(1) > 10000 || blockLayers.value_or(0) > 10000) {
            return line.misuse(err, "--layers and --block print at most 10000 layers each");
        }
        return printLayout(layout, layers.value_or(1), blockLayers.value_or(0), out, err);
    }
    // Declared before the plug-in loaded with it, so that it is destroyed after it.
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
        // The summary comes from the program's own table; a function missing there is still
        // listed, with its parameters and threading note alone.
        const ReflectFunction* known = findReflectFunction(function.name);
        if (known != nullptr) out << ' ' << known->summary << ';';
        out << (function.threadSafe ? " thread-safe" : " main thread only");
        // A function can be declared without an entry point in the loaded module; it stays in the
        // list, marked as such.
        if (plugin->entryPoint(function.index) == nullptr) out << "; not provided by this module";
        out << '\n';
    }
    return kExitSuccess;
}

}  // namespace tessan::cli
