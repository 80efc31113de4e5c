/*
 * Turns the plug-in's line-based description into a Declarations and answers look-ups in it.
 * readDeclarationsFile hands the whole text to parseDeclarations, which sends each line to a
 * parser chosen by its first word. The parsers fill a local Declarations that replaces the
 * caller's only when every line is accepted, so a failure leaves *out as it was. The first bad
 * line ends the parse, and its message gains the line number and then the path on the way out.
 */
#include "standin/declarations.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace tessan::standin {

namespace {

// Returns false in every case, so a parser can report and give up in one statement. A null `error`
// drops the message.
bool fail(std::string* error, int line, const std::string& why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// A whole-token decimal integer that fits an int.
bool parseInt(const std::string& token, int* value) {
    // strtol would convert nothing here and leave `end` on the terminator, so an empty token would
    // pass as 0.
    if (token.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for a new one.
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(token.c_str(), &end, 10);
    // "12x" stops at the x and is refused. Where long has 64 bits, 3000000000 converts without
    // ERANGE, so the int range needs its own test.
    if (*end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Splits at the first colon: "q:wave" gives the name q and the kind Wave. ":wave" has no name and
// "a:b:wave" has the kind "b:wave", so both are refused.
bool parseParameter(const std::string& token, Parameter* parameter) {
    size_t colon = token.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string kind = token.substr(colon + 1);
    if (kind == "wave") {
        parameter->kind = ParamKind::Wave;
    } else if (kind == "number") {
        parameter->kind = ParamKind::Number;
    } else {
        return false;
    }
    parameter->name = token.substr(0, colon);
    return true;
}

// Reads what follows the keyword, for example "0 F number threadsafe c:wave q:number": index,
// name, return kind, thread mode, then zero or more parameters.
bool parseFunction(std::istringstream& fields, int line, Declarations* out, std::string* error) {
    std::string indexText, name, returnKind, threadMode;
    if (!(fields >> indexText >> name >> returnKind >> threadMode)) {
        return fail(error, line,
                    "a function needs an index, a name, a return kind and a thread mode");
    }
    FunctionDeclaration function;
    // The index must equal the number of functions read so far, so it is also the position in the
    // vector. Plugin uses it as a subscript for both the functions and their entry points.
    int expected = static_cast<int>(out->functions.size());
    if (!parseInt(indexText, &function.index) || function.index != expected) {
        return fail(error, line,
                    "function index '" + indexText + "' out of order, expected " +
                        std::to_string(expected));
    }
    // Functions are called by name and indexOf returns the first match, so a second one of that
    // name could not be reached.
    if (out->indexOf(name) >= 0) return fail(error, line, "function '" + name + "' declared twice");
    function.name = name;
    // The parameter record ends in one double for the result, so only numbers can be returned.
    if (returnKind != "number")
        return fail(error, line, "unsupported return kind '" + returnKind + "'");
    function.returnsNumber = true;
    if (threadMode == "threadsafe") {
        function.threadSafe = true;
    } else if (threadMode != "mainthread") {
        return fail(error, line,
                    "thread mode must be threadsafe or mainthread, not '" + threadMode + "'");
    }
    std::string token;
    while (fields >> token) {
        Parameter parameter;
        if (!parseParameter(token, &parameter)) {
            return fail(error, line, "parameter '" + token + "' is not name:wave or name:number");
        }
        function.parameters.push_back(parameter);
    }
    out->functions.push_back(function);
    return true;
}

bool parseMessage(std::istringstream& fields, int line, Declarations* out, std::string* error) {
    std::string codeText;
    int code = 0;
    if (!(fields >> codeText) || !parseInt(codeText, &code)) {
        return fail(error, line, "a message needs a numeric code");
    }
    std::string text;
    // std::ws drops the blanks after the code; getline then takes the rest of the line with its
    // inner spaces. When nothing is left, `text` stays empty and is refused below.
    std::getline(fields >> std::ws, text);
    if (text.empty()) return fail(error, line, "message " + codeText + " has no text");
    // emplace keeps an existing entry and reports it with false, so a repeated code is an error
    // and does not replace the first text.
    if (!out->messages.emplace(code, text).second) {
        return fail(error, line, "message " + codeText + " declared twice");
    }
    return true;
}

}  // namespace

int Declarations::indexOf(const std::string& name) const {
    for (const FunctionDeclaration& function : functions) {
        if (function.name == name) return function.index;
    }
    return -1;
}

// The plug-in's texts are searched first, so it may override even the platform codes below.
std::string Declarations::messageFor(int code) const {
    auto found = messages.find(code);
    if (found != messages.end()) return found->second;
    switch (code) {
        case 1:
            return "Out of memory.";
        case 163:
            return "This plug-in needs host version 7.00 or later.";
        case 978:
            return "This function cannot be called from a thread other than the main thread on "
                   "this "
                   "host version.";
        default:
            return "Unknown error.";
    }
}

bool parseDeclarations(const std::string& text, Declarations* out, std::string* error) {
    Declarations parsed;
    std::istringstream lines(text);
    std::string content;
    // Blank lines and comments are counted too, so the number in a message is the line's place in
    // the file.
    for (int line = 1; std::getline(lines, content); ++line) {
        // A file with CRLF line ends would otherwise leave the '\r' at the end of each message
        // text.
        if (!content.empty() && content.back() == '\r') content.pop_back();
        std::istringstream fields(content);
        std::string keyword;
        // Only a '#' that begins the first word makes a comment; further along it is part of a
        // token or text.
        if (!(fields >> keyword) || keyword[0] == '#') continue;
        if (keyword == "function") {
            if (!parseFunction(fields, line, &parsed, error)) return false;
        } else if (keyword == "message") {
            if (!parseMessage(fields, line, &parsed, error)) return false;
        } else {
            return fail(error, line, "unknown keyword '" + keyword + "'");
        }
    }
    *out = std::move(parsed);
    return true;
}

bool readDeclarationsFile(const std::string& path, Declarations* out, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parseDeclarations(text.str(), out, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace tessan::standin
