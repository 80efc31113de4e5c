// The plug-in's declarations as the host reads them from its resource description:
// the external functions in table order and the texts for its result codes.
#ifndef TESSAN_STANDIN_DECLARATIONS_H
#define TESSAN_STANDIN_DECLARATIONS_H

#include <map>
#include <string>
#include <vector>

namespace tessan::standin {

enum class ParamKind { Wave, Number };

struct Parameter {
    std::string name;
    ParamKind kind = ParamKind::Number;
};

struct FunctionDeclaration {
    int index = 0;
    std::string name;
    bool returnsNumber = true;
    bool threadSafe = false;
    std::vector<Parameter> parameters;  // declared order
};

struct Declarations {
    std::vector<FunctionDeclaration> functions;  // table order
    std::map<int, std::string> messages;         // result code -> text

    // Table index of a function, -1 when it is not declared.
    int indexOf(const std::string& name) const;
    // The plug-in's text for a code, or the host's own text for the platform codes
    // (1, 163, 978), or a generic text.
    std::string messageFor(int code) const;
};

// Parses a resource description; on failure returns false with "line N: why" in *error.
bool parseDeclarations(const std::string& text, Declarations* out, std::string* error);
bool readDeclarationsFile(const std::string& path, Declarations* out, std::string* error);

}  // namespace tessan::standin

#endif
