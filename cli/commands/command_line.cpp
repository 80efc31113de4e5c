/*
 * Wraps CLI11 so that a command can declare its options, parse its arguments and get help and
 * error texts in one wording. The declaring methods give CLI11 a variable, or a callback that
 * writes the caller's variable during the parse, so they must run before parse and the variables
 * must outlive it. A callback refuses a value by throwing; parse catches that along with CLI11's
 * own errors and turns it into a misuse message and exit status. The help is built from the same
 * declared options.
 */
#include "cli/commands/command_line.h"

#include "cli/commands/exit_codes.h"
#include "cli/commands/misuse.h"
#include "fit/problem/choice_check.h"
#include "formats/number_text.h"

namespace tessan::cli {

namespace {

// The help's option column: names and value, then the description from this column.
constexpr size_t kDescriptionColumn = 20;

// The first of "-o,--output": the name messages use.
std::string firstName(const std::string& names) { return names.substr(0, names.find(',')); }

std::string shownNames(const CLI::Option& option) {
    if (option.get_positional()) return option.get_name(true);
    std::string shown;
    for (const std::string& name : option.get_snames()) shown += (shown.empty() ? "-" : ", -") + name;
    for (const std::string& name : option.get_lnames())
        shown += (shown.empty() ? "--" : ", --") + name;
    return shown;
}

std::string helpLine(const CLI::Option& option) {
    std::string line = "  " + shownNames(option);
    if (!option.get_positional() && !option.get_type_name().empty())
        line += " " + option.get_type_name();
    std::string indent(kDescriptionColumn, ' ');
    // At least two spaces part the names from the description. "  --q NUMBER" has 12 characters
    // and gets 8 more; 18 still fit on the line, while 19 push the description to the next one.
    line += line.size() + 2 > kDescriptionColumn ? "\n" + indent
                                                  : std::string(kDescriptionColumn - line.size(), ' ');
    for (char c : option.get_description()) {
        line += c;
        if (c == '\n') line += indent;
    }
    return line + "\n";
}

}  // namespace

// app_ reads about_ and command_, so both must be declared before it in the class: members are
// initialised in that order, not in the order of this list.
CommandLine::CommandLine(std::string command, std::string about, std::string footer)
    : command_(std::move(command)), about_(std::move(about)), footer_(std::move(footer)),
      app_(about_, "tessan-host " + command_) {
    app_.set_help_flag("-h,--help", "print this help and exit");
    // Left-over arguments are explained in this program's words after the parse.
    app_.allow_extras();
}

CLI::Option* CommandLine::text(const std::string& names, std::string* value,
                               const std::string& typeName, const std::string& description) {
    return app_.add_option(names, *value, description)->type_name(typeName);
}

CLI::Option* CommandLine::positional(const std::string& name, std::string* value,
                                     const std::string& description) {
    return app_.add_option(name, *value, description)->type_name("");
}

CLI::Option* CommandLine::number(const std::string& names, std::optional<double>* value,
                                 const std::string& description) {
    std::string name = firstName(names);
    // The name and the pointer are captured by copy because CLI11 keeps the callback after this
    // method returns. A refused text throws before the assignment, so *value stays as it was.
    auto take = [name, value](const std::string& text) {
        double parsed = 0.0;
        if (!parseNumber(text, &parsed))
            throw CLI::ValidationError(name + ": not a number: '" + text + "'");
        *value = parsed;
    };
    return app_.add_option_function<std::string>(names, take, description)->type_name("NUMBER");
}

CLI::Option* CommandLine::count(const std::string& names, std::optional<int64_t>* value,
                                const std::string& description) {
    std::string name = firstName(names);
    auto take = [name, value](const std::string& text) {
        int64_t parsed = 0;
        if (!parseCount(text, &parsed))
            throw CLI::ValidationError(name + ": not a count (0, 1, 2, ...): '" + text + "'");
        *value = parsed;
    };
    return app_.add_option_function<std::string>(names, take, description)->type_name("N");
}

CLI::Option* CommandLine::count(const std::string& names, std::optional<uint64_t>* value,
                                fit::CountRange range, const std::string& description) {
    std::string name = firstName(names);
    auto take = [name, value, range](const std::string& text) {
        uint64_t parsed = 0;
        std::string error;
        // fit::parseCount applies the range and gets the option's name for its message, so the
        // error is thrown on unchanged.
        if (!fit::parseCount(name, text, range, &parsed, &error)) throw CLI::ValidationError(error);
        *value = parsed;
    };
    return app_.add_option_function<std::string>(names, take, description)->type_name("N");
}

CLI::Option* CommandLine::flag(const std::string& names, bool* value,
                               const std::string& description) {
    // Without this, --y-complex=false would be accepted; with it, that is an error which explain
    // words as "takes no value".
    return app_.add_flag(names, *value, description)->disable_flag_override();
}

CLI::Option* CommandLine::choice(const std::string& names, std::string* value,
                                 const std::vector<std::string>& choices,
                                 const std::string& description) {
    std::string name = firstName(names);
    auto take = [name, value, choices](const std::string& text) {
        if (std::string why = fit::choiceProblem(name, choices, text); !why.empty())
            throw CLI::ValidationError(why);
        *value = text;
    };
    std::string shown;
    for (const std::string& choice : choices) shown += (shown.empty() ? "" : "|") + choice;
    return app_.add_option_function<std::string>(names, take, description)->type_name(shown);
}

CLI::Option* CommandLine::globals(std::vector<GlobalSetting>* values,
                                  const std::string& description) {
    auto take = [values](const std::vector<std::string>& texts) {
        // The --set texts arrive together, in the order given. A bad one throws after earlier ones
        // were stored, so after a failed parse the list may be partly filled and must not be used.
        for (const std::string& text : texts) {
            GlobalSetting global;
            std::string error;
            if (!parseGlobalSetting(text, &global, &error)) throw CLI::ValidationError(error);
            values->push_back(global);
        }
    };
    // Each --set takes one text: a word after "--set A=1" is left for the positional argument
    // instead of being read as a second setting.
    return app_.add_option_function<std::vector<std::string>>("--set", take, description)
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
}

CLI::Option* CommandLine::values(const std::string& names, int count, const std::string& typeName,
                                 std::function<void(const std::vector<std::string>&)> take,
                                 const std::string& description) {
    return app_.add_option_function<std::vector<std::string>>(names, std::move(take), description)
        ->type_name(typeName)
        ->expected(count)
        ->allow_extra_args(false);
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& err) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // CallForHelp derives from ParseError, so its handler must come first; otherwise --help would
    // end as misuse.
    try {
        app_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << help();
        return kExitSuccess;
    } catch (const CLI::ParseError& error) {
        return misuse(err, explain(error));
    }
    for (const std::string& extra : app_.remaining()) {
        if (extra == "--") continue;
        // A lone "-" is too short to be an option and is reported as an argument, while "-x" is an
        // unknown option. Only the first such left-over is reported.
        bool option = extra.size() > 1 && extra[0] == '-';
        return misuse(err, (option ? "unknown option '" : "unexpected argument '") + extra + "'");
    }
    return std::nullopt;
}

int CommandLine::misuse(std::ostream& err, const std::string& why) const {
    return reportMisuse(err, command_, why);
}

// True also when the value given equals the default, which the variable alone could not show.
bool CommandLine::given(const std::string& name) const { return app_.count(name) > 0; }

std::string CommandLine::help() const {
    std::string text = about_ + "\n";
    const CLI::Option* helpOption = app_.get_help_ptr();
    // Options appear in the order they were declared; the help option, registered in the
    // constructor, is held back to the end.
    for (const CLI::Option* option : app_.get_options()) {
        if (option != helpOption) text += helpLine(*option);
    }
    if (helpOption != nullptr) text += helpLine(*helpOption);
    return text + (footer_.empty() ? "" : "\n" + footer_);
}

// CLI11's own wording for a wrong number of values names the option first
// ("--q: 1 required NUMBER missing", "--coef: At Most 1 required but received 2",
// "log was given a disallowed flag override"); say it the way the rest of the help does.
std::string CommandLine::explain(const CLI::ParseError& error) const {
    std::string what = error.what();
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        // The separator is 10 characters long: "--q excludes --x" splits at 3 into "--q" and, from
        // 13, "--x".
        size_t at = what.find(" excludes ");
        if (at != std::string::npos)
            return fit::bothGiven(what.substr(0, at), what.substr(at + 10));
    }
    // Texts thrown by the callbacks leave here unchanged; below, only CLI11's mismatches are
    // reworded.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr) return what;
    std::string name = what.substr(0, what.find_first_of(": "));
    const CLI::Option* option = nullptr;
    for (const CLI::Option* candidate : app_.get_options()) {
        // The flag message gives the name without dashes, so "log" is also tried as "--log".
        if (candidate->check_name(name) || candidate->check_name("--" + name)) option = candidate;
    }
    if (option == nullptr) return what;
    std::string shown = option->get_positional() ? option->get_name(true)
                                                 : firstName(option->get_name(false, true));
    if (what.find("flag override") != std::string::npos) return shown + " takes no value";
    if (what.find("At Most") != std::string::npos) return shown + " given twice";
    // What remains is a missing value: "--q: 1 required NUMBER missing" becomes "--q needs a
    // value". An option that takes several values shows its type name instead.
    return shown + " needs " +
           (option->get_items_expected_min() > 1 ? option->get_type_name() : "a value");
}

}  // namespace tessan::cli
