/*
 * Turns the arguments after "call" into a CallOptions. Each option is bound to a field of a local
 * object, CommandLine parses into it, the two required inputs are checked, and only then is it
 * moved to the caller. On help or misuse the caller's options stay untouched.
 */
#include "cli/commands/call_options.h"

#include "cli/commands/command_line.h"

namespace tessan::cli {

namespace {

const char kAbout[] =
    "usage: tessan-host call FUNCTION --coef FILE [--q NUMBER | --x FILE] [--points N]\n"
    "                        [--y FILE] [--y-complex] [--set NAME=VALUE]... [--plugin PATH]\n"
    "\n"
    "Calls one function of the plug-in with waves read from files and prints its result.\n"
    "A point function (coefficient wave and Q) prints its value; an all-at-once function\n"
    "(coefficient, output and Q waves) prints the output wave, one element per line,\n"
    "a complex element as real<TAB>imaginary.\n";

// The doubled backslash in the example puts a literal \n into the help, for the shell's printf to
// turn into a line break.
const char kFooter[] =
    "Options take their value as '--name VALUE' or '--name=VALUE'. Wave files hold\n"
    "numbers separated by spaces, commas or line breaks; '#' starts a comment; nan, inf\n"
    "and -inf are accepted.\n"
    "\n"
    "Exit status: 0 success; 1 the function returned a nonzero code, or the result could\n"
    "not be written; 2 bad usage or input.\n"
    "\n"
    "example:\n"
    "  printf '1 1 0 2.07 1e-7 3  100 3.47 0 3\\n' > film.txt\n"
    "  tessan-host call Tessan --coef film.txt --q 0.05\n"
    "  tessan-host call TessanAll --coef film.txt --x q.txt --set V_gausspoints=17\n";

}  // namespace

std::optional<int> parseCallOptions(const std::vector<std::string>& args, CallOptions* options,
                                    std::ostream& out, std::ostream& err) {
    // The options keep pointers into parsed, so it must stay alive and in place until the parse is
    // done.
    CallOptions parsed;
    CommandLine line("call", kAbout, kFooter);
    line.positional("FUNCTION", &parsed.function, "the function, as 'tessan-host functions' names it");
    line.text("--coef", &parsed.coefFile, "FILE", "the coefficient wave");
    CLI::Option* q = line.number("--q", &parsed.q, "Q in 1/Angstrom, for a point function");
    CLI::Option* x = line.text("--x", &parsed.xFile, "FILE", "the Q wave, for an all-at-once function");
    // With both given the parse fails, and CommandLine::explain words the message.
    q->excludes(x);
    line.count("--points", &parsed.points, "length of the output wave (default: that of the Q wave)");
    line.text("--y", &parsed.yFile, "FILE",
              "initial contents of the output wave (default: zeros;\n"
              "for a complex wave, real and imaginary parts in turn)");
    line.flag("--y-complex", &parsed.yComplex, "make the output wave double complex");
    line.globals(&parsed.globals, "create or set a global numeric variable");
    line.text("--plugin", &parsed.pluginPath, "PATH",
              "the plug-in module (default: the one installed or built with this program)");
    // This comes before the checks below so that --help works without FUNCTION and --coef.
    if (std::optional<int> status = line.parse(args, out, err)) return status;
    // Nothing marks these two as required for CLI11, so their absence gets through the parse and
    // is caught here; an empty text counts as missing too.
    if (parsed.function.empty()) return line.misuse(err, "no FUNCTION given");
    if (parsed.coefFile.empty()) return line.misuse(err, "--coef FILE is required");
    *options = std::move(parsed);
    return std::nullopt;
}

}  // namespace tessan::cli
