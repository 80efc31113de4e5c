/*
 * Compiles one sample file for a chosen probe and prints the result as aligned text.
 * runSampleCommand turns the options into probe settings, compiles the file, and passes the same
 * CompiledSample to printStack, printParameters and printCall, which only read it. An error in the
 * options or the sample ends the run before any of the report is written; warnings go to the error
 * stream and the report still follows.
 */
#include "cli/commands/sample_command.h"

#include <cmath>
#include <cstdio>

#include "cli/commands/command_line.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/sample_input.h"
#include "formats/number_text.h"
#include "sample/compile/compiled_sample.h"

namespace tessan::cli {

namespace {

const char kAbout[] =
    "usage: tessan-host sample FILE [--probe neutron|xray] [--energy KEV | --wavelength A]\n"
    "                          [--no-absorption]\n"
    "\n"
    "Reads a sample in ORSO's model language (a YAML file, or the header of an .ort data\n"
    "file) and prints what it becomes for one probe: the stack of media (thickness and\n"
    "roughness in angstrom, SLDs in 1e-6/A^2, the imaginary part positive where the\n"
    "medium absorbs), every parameter with its value, unit and vary range, and the plug-in\n"
    "call it compiles to: the function, the coefficient wave entry by entry and the\n"
    "globals of a repeated block.\n";

const char kFooter[] =
    "Lengths in a sample file are in nm unless its globals say otherwise; 'tessan-host fit\n"
    "--vary' takes the parameter names shown here.\n"
    "\n"
    "Exit status: 0 success; 1 the output could not be written; 2 bad usage or a sample\n"
    "that cannot be read.\n"
    "\n"
    "examples:\n"
    "  tessan-host sample film.yaml\n"
    "  tessan-host sample film.yaml --probe xray --energy 8.048\n"
    "  tessan-host sample measured.ort\n";

// Six significant digits, for columns meant to be read. Parameter values and coefficients go
// through formatNumber instead.
std::string cell(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Pads on the right to `width` columns. Longer text is returned whole, never cut.
std::string padded(std::string text, size_t width) {
    // Units such as Å take two bytes for one column.
    size_t shown = 0;
    // Counts the bytes that start a UTF-8 character; continuation bytes have the top bits 10. Å is
    // C3 85: C3 counts, 85 does not, so a width of 12 adds 11 spaces.
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

void printStack(const sample::CompiledSample& s, std::ostream& out) {
    const sample::ResolvedStack& stack = s.stack();
    // The media hold forms over the resolved parameter values, not numbers. The start values are
    // resolved once, in the order of parameters(), and every evaluateForm below reads that one
    // array.
    std::vector<double> start;
    for (const auto& p : s.parameters()) start.push_back(p.value);
    const std::vector<double> v = s.resolvedValues(start.data());
    out << "stack (beam side first; thickness, roughness in A; SLD in 1e-6 A^-2)\n  "
        << padded("item", 18) << padded("material", 16) << padded("thickness", 12)
        << padded("roughness", 12) << padded("sld", 12) << padded("isld", 12) << "msld\n";
    double total = 0.0;
    for (size_t i = 0; i < stack.media.size(); ++i) {
        const sample::Medium& m = stack.media[i];
        // The block is a half-open range: with blockStart 2 and blockLayers 2 it holds media 2 and
        // 3. Its layers are listed once, under a line giving the repetitions.
        const bool inBlock = stack.blockRepetitions > 0 && i >= stack.blockStart &&
                             i < stack.blockStart + stack.blockLayers;
        if (inBlock && i == stack.blockStart)
            out << "  repeated " << stack.blockRepetitions << " times (the plug-in's block):\n";
        const double thickness = evaluateForm(m.thickness, v.data());
        // The first and last media enclose the film, so they show no thickness and add none to the
        // total. The last one still has a roughness, that of the interface above it; only the
        // first has none.
        const bool edge = i == 0 || i + 1 == stack.media.size();
        // A listed block layer stands for all its repetitions: 50 A in a block repeated 10 times
        // adds 500 A.
        if (!edge) total += thickness * (inBlock ? static_cast<double>(stack.blockRepetitions) : 1.0);
        out << "  " << padded((inBlock ? "  " : "") + m.item, 18) << padded(m.material, 16)
            << padded(edge ? "-" : cell(thickness), 12)
            << padded(i == 0 ? "-" : cell(evaluateForm(m.roughness, v.data())), 12)
            << padded(cell(evaluateForm(m.sld, v.data())), 12)
            << padded(cell(evaluateForm(m.isld, v.data())), 12)
            << cell(evaluateForm(m.msld, v.data())) << '\n';
    }
    out << "total thickness  " << cell(total) << " A\n\n";
}

void printParameters(const sample::CompiledSample& s, std::ostream& out) {
    out << "parameters\n";
    const auto& described = s.stack().parameters;
    // One index serves both lists, so parameters() and the stack's parameters must keep the same
    // order; otherwise a derived value would show another parameter's expression.
    for (size_t i = 0; i < s.parameters().size(); ++i) {
        const fit::ModelParameter& p = s.parameters()[i];
        out << "  " << padded(p.name, 30) << padded(formatNumber(p.value), 24)
            << padded(p.unit, 12);
        if (p.varied) out << "vary " << formatNumber(p.lower) << " .. " << formatNumber(p.upper);
        if (p.derived) out << "= " << described[i].value.expression;
        out << '\n';
    }
    // Fixed text, since these names are not taken from the list printed above.
    out << "  qOffset, dQ, dQPercent       (the host's, as in tessan-host fit)\n\n";
}

void printCall(const sample::CompiledSample& s, std::ostream& out) {
    out << "function  " << s.function() << '\n';
    out << "coefficients\n";
    // expandLayout names the entries for this number of layers and block layers. Each entry's
    // index then picks its coefficient, so the layout and the counts must be those the wave was
    // built with.
    const std::vector<LayoutEntry> entries = expandLayout(s.layout(), s.layers(), s.blockLayers());
    for (const LayoutEntry& e : entries) {
        out << "  " << padded(std::to_string(e.index), 5) << padded(e.name, 22)
            << padded(formatNumber(s.coefficients()[static_cast<size_t>(e.index)]), 26)
            << e.unit << '\n';
    }
    out << "globals";
    if (s.globals().empty()) out << "   none";
    out << '\n';
    for (const auto& [name, value] : s.globals()) out << "  " << name << " = " << formatNumber(value) << '\n';
}

}  // namespace

int runSampleCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file;
    ProbeOptions probe;
    CommandLine line("sample", kAbout, kFooter);
    line.positional("FILE", &file, "the sample: YAML in ORSO's model language, or an .ort file")
        ->required();
    declareProbeOptions(&line, &probe);
    if (std::optional<int> status = line.parse(args, out, err)) return *status;
    sample::ProbeSettings settings;
    std::string error;
    if (!probeSettings(probe, &settings, &error)) return line.misuse(err, error);
    sample::CompiledSample compiled;
    // A sample that cannot be compiled counts as bad input and gets the same exit status as wrong
    // usage, but only the message is printed.
    if (!sample::compileSampleFile(file, settings, &compiled, &error)) {
        err << error << '\n';
        return kExitUsage;
    }
    for (const std::string& warning : compiled.stack().warnings) err << "warning: " << warning << '\n';
    const sample::ResolvedStack& stack = compiled.stack();
    out << "sample    " << file << '\n';
    // Read from the compiled stack, so it shows what was used rather than what was typed. The
    // wavelength follows from the energy: 8.048 keV prints as 1.54056 A.
    out << "probe     "
        << (stack.probe == sample::Probe::Xray
                ? "xray at " + cell(stack.energyKeV) + " keV (" +
                      cell(12.39842 / stack.energyKeV) + " A)"
                : std::string("neutron") + (stack.absorbing ? ", absorption included" : ""))
        << "\n\n";
    printStack(compiled, out);
    printParameters(compiled, out);
    printCall(compiled, out);
    // A stream keeps its failed state, so this one test covers the writes of all three printers.
    if (!out) return kExitNotWritten;
    return kExitSuccess;
}

}  // namespace tessan::cli
