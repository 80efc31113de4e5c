// One command's command line, declared with CLI11: each option is declared once, with
// its value syntax, its message when misused and its line of help.
//
// A command builds a CommandLine, declares its options into a struct of its own, and
// runs only when parse() says so:
//
//   CommandLine line("call", kAbout, kFooter);
//   line.text("--coef", &options.coefFile, "FILE", "the coefficient wave");
//   if (std::optional<int> status = line.parse(args, out, err)) return *status;
//
// Misuse is explained as reportMisuse() does (cli/commands/misuse.h).
//
// A new command NAME takes three steps, as `call` and `reflect` do: NAME_options.h/.cpp
// declare the options into a struct and hold the help text (parseNAMEOptions returns an
// exit status when the command should not run); NAME_command.h/.cpp run it with
// `(args, out, err)` and return a status of exit_codes.h; cli/main.cpp lists it in its
// command table. Files it reads and writes go through cli/output/output_files.h.
#ifndef TESSAN_CLI_COMMANDS_COMMAND_LINE_H
#define TESSAN_CLI_COMMANDS_COMMAND_LINE_H

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/global_setting.h"
#include "fit/problem/count_limits.h"

namespace tessan::cli {

class CommandLine {
public:
    // `about` opens the help (usage lines, then what the command does); `footer` follows
    // the list of options (file formats, exit status, examples).
    CommandLine(std::string command, std::string about, std::string footer);

    // Values are stored by the parse; an option not given leaves its value untouched.
    // Each may be given once unless said otherwise.
    CLI::Option* text(const std::string& names, std::string* value, const std::string& typeName,
                      const std::string& description);
    // A positional argument such as FUNCTION.
    CLI::Option* positional(const std::string& name, std::string* value,
                            const std::string& description);
    // Decimal notation, nan, inf or -inf.
    CLI::Option* number(const std::string& names, std::optional<double>* value,
                        const std::string& description);
    // A non-negative decimal integer.
    CLI::Option* count(const std::string& names, std::optional<int64_t>* value,
                       const std::string& description);
    // A whole number inside `range`, refused with fit::countOutOfRange's words quoting
    // the text as typed, so that no count wraps or is cut to fit.
    CLI::Option* count(const std::string& names, std::optional<uint64_t>* value,
                       fit::CountRange range, const std::string& description);
    CLI::Option* flag(const std::string& names, bool* value, const std::string& description);
    // One of `choices`, shown as "a|b" in the help.
    CLI::Option* choice(const std::string& names, std::string* value,
                        const std::vector<std::string>& choices, const std::string& description);
    // --set NAME=VALUE, any number of times, kept in the order given.
    CLI::Option* globals(std::vector<GlobalSetting>* values, const std::string& description);
    // Any number of values after one option name, handed to `take` as typed; `take`
    // throws CLI::ValidationError with the message to show.
    CLI::Option* values(const std::string& names, int count, const std::string& typeName,
                        std::function<void(const std::vector<std::string>&)> take,
                        const std::string& description);

    // Parses the arguments after the command's name. Empty when the command should run;
    // else the exit status, after the help went to `out` (0) or the misuse to `err` (2).
    std::optional<int> parse(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err);
    // A misuse found after parsing, in the same words; returns the exit status.
    int misuse(std::ostream& err, const std::string& why) const;
    // Whether the option named by its first name was given.
    bool given(const std::string& name) const;

    std::string help() const;
    CLI::App& app() { return app_; }

private:
    std::string explain(const CLI::ParseError& error) const;

    std::string command_;
    std::string about_;
    std::string footer_;
    CLI::App app_;
};

}  // namespace tessan::cli

#endif
