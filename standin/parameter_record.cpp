/*
 * Packs the arguments of one call into the block of memory an external function reads, and gets
 * the result back from it. The constructor checks the arguments against the declaration before it
 * lays anything out. Plugin::call then passes data() to the function and reads result() once it
 * returns.
 */
#include "standin/parameter_record.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace tessan::standin {

namespace {

static_assert(sizeof(TessanWaveHandle) == 8 && sizeof(double) == 8 && sizeof(void*) == 8,
              "the record is laid out in 8-byte slots");

const char* kindName(ParamKind kind) { return kind == ParamKind::Wave ? "wave" : "number"; }

// Gives a form for messages such as "F(c:wave, q:number)".
std::string signature(const FunctionDeclaration& function) {
    std::string text = function.name + "(";
    for (size_t i = 0; i < function.parameters.size(); ++i) {
        if (i > 0) text += ", ";
        text += function.parameters[i].name + ":" + kindName(function.parameters[i].kind);
    }
    return text + ")";
}

// The slots carry no type, so a number given for a wave would be read by the plug-in as a handle.
// The kinds are therefore compared here, before any slot is filled.
void checkArguments(const FunctionDeclaration& function, const std::vector<Arg>& args) {
    if (args.size() != function.parameters.size()) {
        throw std::invalid_argument(signature(function) + " takes " +
                                    std::to_string(function.parameters.size()) +
                                    " arguments, given " + std::to_string(args.size()));
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const Parameter& parameter = function.parameters[i];
        if (args[i].isWave != (parameter.kind == ParamKind::Wave)) {
            throw std::invalid_argument(signature(function) + ": argument " +
                                        std::to_string(i + 1) + " (" + parameter.name +
                                        ") must be a " + kindName(parameter.kind));
        }
    }
}

}  // namespace

ParameterRecord::ParameterRecord(const FunctionDeclaration& function, const std::vector<Arg>& args,
                                 double initialResult) {
    checkArguments(function, args);
    size_t count = args.size();
    // Declared parameters reversed, the pointer-sized slot (zero), the result.
    words_.assign(count + 2, 0);
    for (size_t i = 0; i < count; ++i) {
        // Takes the arguments from the last to the first: for (c, q) the words are q, c, 0,
        // result.
        const Arg& arg = args[count - 1 - i];
        if (arg.isWave) {
            // Copies the bits unchanged; an assignment to the integer word would convert a
            // double's value.
            std::memcpy(&words_[i], &arg.waveValue, sizeof(arg.waveValue));
        } else {
            std::memcpy(&words_[i], &arg.numberValue, sizeof(arg.numberValue));
        }
    }
    // This value is what result() returns if the function does not write one.
    std::memcpy(&words_[count + 1], &initialResult, sizeof(initialResult));
}

double ParameterRecord::result() const {
    double value = 0.0;
    std::memcpy(&value, &words_.back(), sizeof(value));
    return value;
}

}  // namespace tessan::standin
