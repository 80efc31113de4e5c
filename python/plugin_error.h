// A nonzero result code of the plug-in, raised in Python as tessan.PluginError with
// `code` and the plug-in's text for it.
#ifndef TESSAN_PYTHON_PLUGIN_ERROR_H
#define TESSAN_PYTHON_PLUGIN_ERROR_H

#include <stdexcept>
#include <string>

namespace tessan::python {

class PluginError : public std::runtime_error {
public:
    PluginError(const std::string& function, int code, const std::string& text)
        : std::runtime_error(function + ": code " + std::to_string(code) + ": " + text),
          code_(code),
          text_(text) {}
    int code() const { return code_; }
    const std::string& text() const { return text_; }

private:
    int code_;
    std::string text_;
};

}  // namespace tessan::python

#endif
