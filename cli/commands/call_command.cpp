/*
 * Reads waves from files, calls one plug-in function on them and prints the value or wave that
 * comes back. Options and files are checked before the plug-in is loaded; the function's declared
 * shape then decides which options are legal and whether the call passes a number or a Q wave. Bad
 * usage or input ends the command before the call. A nonzero result code is reported on the error
 * stream, and no result is printed.
 */
#include "cli/commands/call_command.h"

#include <memory>

#include "cli/commands/call_options.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/misuse.h"
#include "formats/text_pieces.h"
#include "formats/wave_file.h"
#include "cli/model/block_rules.h"
#include "cli/model/function_shape.h"
#include "cli/model/reflect_functions.h"
#include "cli/model/plugin_location.h"
#include "formats/number_text.h"
#include "standin/call.h"
#include "standin/standin_host.h"

namespace tessan::cli {

namespace {

int usageError(std::ostream& err, const std::string& why) {
    return reportMisuse(err, "call", why);
}

// What is wrong with the options for a function of this shape; empty when nothing is.
std::string misuseFor(Shape shape, const CallOptions& options) {
    // The texts start with a space because the caller puts the function's name in front, as in
    // "Tessan is a point function: give --q NUMBER".
    switch (shape) {
        case Shape::Point:
            // Presence counts here, not value: --points 0 is still refused, and --q 0 satisfies
            // the test below.
            if (!options.xFile.empty() || options.points || !options.yFile.empty() ||
                options.yComplex) {
                return " is a point function: it takes --q, not --x, --points, --y or --y-complex";
            }
            return options.q ? "" : " is a point function: give --q NUMBER";
        case Shape::AllAtOnce:
            if (options.q) return " is an all-at-once function: give --x FILE, not --q";
            return options.xFile.empty() ? " is an all-at-once function: give --x FILE" : "";
        case Shape::Unsupported:
            break;
    }
    return " takes parameters this command cannot supply";
}

// The plug-in's code for a coefficient wave whose length does not fit its layer count.
constexpr int kCoefficientCountCode = 10004;

// One line: the function, its result code and the plug-in's text for it; for a wave
// that does not fit, the counts.
int reportFailure(const CallOptions& options, int code, const standin::Declarations& declarations,
                  const std::vector<double>& coefficients, std::ostream& err) {
    err << options.function << ": code " << code << ": " << declarations.messageFor(code);
    CoefficientLayout layout;
    // The second test fills in the layout, so it may be read only when both hold; a function
    // without a known layout gets the plain message.
    if (code == kCoefficientCountCode && layoutOfFunction(options.function, &layout))
        err << " (" << coefficientCountExplanation(layout, coefficients, options.globals) << ")";
    err << '\n';
    return kExitFunctionFailed;
}

// The output wave's values: zeros, or the contents of --y; a complex wave's as (real,
// imaginary) pairs.
bool outputValues(const CallOptions& options, int64_t qPoints, std::vector<double>* values,
                  std::string* error) {
    // An explicit --points wins over the length of the Q wave, so the output may be shorter or
    // longer than Q. Three Q values without --points need 3 numbers, or 6 with --y-complex, since
    // each complex point takes two.
    const int64_t points = options.points ? *options.points : qPoints;
    const int64_t needed = options.yComplex ? 2 * points : points;
    if (options.yFile.empty()) {
        values->assign(static_cast<size_t>(needed), 0.0);
        return true;
    }
    if (!readWaveFile(options.yFile, values, error)) return false;
    if (static_cast<int64_t>(values->size()) != needed) {
        *error = "'" + options.yFile + "' holds " + std::to_string(values->size()) +
                 " numbers; the output wave of " + std::to_string(points) + " points needs " +
                 std::to_string(needed);
        return false;
    }
    return true;
}

// One value per line, a complex one as real<TAB>imaginary, streamed.
void printWave(const std::vector<double>& values, bool complex, std::ostream& out) {
    TextPieces pieces(out);
    std::string& text = pieces.text();
    for (size_t i = 0; i < values.size(); ++i) {
        appendNumber(values[i], &text);
        // Even positions hold real parts and odd ones imaginary parts: 1, 2, 3, 4 prints as two
        // lines of two when complex, as four lines when real.
        text += complex && i % 2 == 0 ? '\t' : '\n';
        pieces.pieceDone();
    }
}

}  // namespace

int runCallCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CallOptions options;
    // A status also comes back after --help, so it is returned as it is, not treated as a failure.
    if (std::optional<int> status = parseCallOptions(args, &options, out, err)) return *status;
    std::string error;
    std::string problem = gaussPointsProblem(options.globals);
    if (!problem.empty()) return usageError(err, problem);
    std::vector<double> coefficients, qValues;
    // --x is read only when given, so for a point function qValues stays empty. The || stops at
    // the first failure, which leaves that file's message in error.
    if (!readWaveFile(options.coefFile, &coefficients, &error) ||
        (!options.xFile.empty() && !readWaveFile(options.xFile, &qValues, &error))) {
        err << error << '\n';
        return kExitUsage;
    }
    // Declared before the plug-in so that it is destroyed after it; the globals are set before
    // loading, in the order given.
    standin::Host host;
    for (const auto& global : options.globals) host.setGlobal(global.first, global.second);
    std::unique_ptr<standin::Plugin> plugin = loadPlugin(host, options.pluginPath, &error);
    if (!plugin) {
        err << "tessan-host: " << error << '\n';
        return kExitUsage;
    }
    const standin::Declarations& declarations = plugin->declarations();
    int index = declarations.indexOf(options.function);
    if (index < 0) {
        std::string known;
        for (const auto& function : declarations.functions) known += " " + function.name;
        return usageError(
            err, "unknown function '" + options.function + "'; the plug-in declares" + known);
    }
    // A function may be declared and still have no entry point in this module; that is caught
    // here, before the call.
    if (plugin->entryPoint(index) == nullptr) {
        err << options.function << " is not available in this plug-in\n";
        return kExitUsage;
    }

    Shape shape = shapeOf(declarations.functions[static_cast<size_t>(index)]);
    std::string misuse = misuseFor(shape, options);
    if (!misuse.empty()) return usageError(err, options.function + misuse);
    // Null for a function the lookup does not know: it skips the spin-state test and the warnings
    // below, but is still called.
    const ReflectFunction* known = findReflectFunction(options.function);
    if (known != nullptr && known->result == ResultKind::SpinStates && !options.yComplex) {
        return usageError(err, options.function +
                                   " writes the spin-up and spin-down reflectivities as one "
                                   "complex value per Q: it needs a complex output wave, "
                                   "--y-complex");
    }
    if (known != nullptr) {
        for (const std::string& warning : blockWarnings(known->layout, coefficients,
                                                        options.globals, known->pointFunction))
            err << "warning: " << warning << '\n';
    }

    TessanWaveHandle coefWave = host.makeWave(coefficients);
    if (shape == Shape::Point) {
        // misuseFor has made sure that --q was given, so the optional can be dereferenced.
        standin::CallResult outcome = plugin->call(
            options.function, {standin::Arg::wave(coefWave), standin::Arg::number(*options.q)});
        if (outcome.code != 0)
            return reportFailure(options, outcome.code, declarations, coefficients, err);
        out << formatNumber(outcome.result) << '\n';
        return kExitSuccess;
    }
    // The plug-in reads Q from the values read and writes into the output values
    // themselves: the call holds no copy of either.
    std::vector<double> output;
    if (!outputValues(options, static_cast<int64_t>(qValues.size()), &output, &error)) {
        err << error << '\n';
        return kExitUsage;
    }
    standin::Call call(*plugin);
    const int outputType = options.yComplex ? TESSAN_WAVE_COMPLEX128 : TESSAN_WAVE_FLOAT64;
    // The length is counted in points, not doubles: 6 doubles are 3 complex points.
    const auto outputPoints =
        static_cast<int64_t>(options.yComplex ? output.size() / 2 : output.size());
    // output and qValues must keep their storage until run returns: resizing either one would
    // leave a borrowed wave pointing at freed memory.
    TessanWaveHandle outputWave = call.borrowWave(outputType, outputPoints, output.data());
    TessanWaveHandle qWave = call.borrowInput(qValues.data(), static_cast<int64_t>(qValues.size()));
    standin::CallResult outcome =
        call.run(options.function, {standin::Arg::wave(coefWave), standin::Arg::wave(outputWave),
                                    standin::Arg::wave(qWave)});
    if (outcome.code != 0)
        return reportFailure(options, outcome.code, declarations, coefficients, err);
    printWave(output, options.yComplex, out);
    return kExitSuccess;
}

}  // namespace tessan::cli
