// The extension module _tessan, imported by the package tessan (python/tessan/).
#include <pybind11/pybind11.h>

#include "python/bindings.h"
#include "python/plugin_error.h"

namespace py = pybind11;

namespace {

// tessan.PluginError. Never destroyed: the class must outlive every error raised, and
// releasing it after the interpreter has ended would touch freed memory.
py::exception<tessan::python::PluginError>* pluginErrorType = nullptr;

// The one translator from C++ errors to Python's beyond pybind11's own (ValueError
// comes from pybind11::value_error).
void translatePluginError(std::exception_ptr thrown) {
    try {
        if (thrown) std::rethrow_exception(thrown);
    } catch (const tessan::python::PluginError& error) {
        py::object instance = py::handle(pluginErrorType->ptr())(error.what());
        instance.attr("code") = error.code();
        instance.attr("message") = error.text();
        PyErr_SetObject(pluginErrorType->ptr(), instance.ptr());
    }
}

}  // namespace

PYBIND11_MODULE(_tessan, module) {
    module.doc() = "The compiled part of tessan; use the package tessan instead.";
    // Docstrings begin with signatures written for Python readers.
    py::options options;
    options.disable_function_signatures();
    pluginErrorType =
        new py::exception<tessan::python::PluginError>(module, "PluginError", PyExc_RuntimeError);
    pluginErrorType->doc() =
        "A function of the plug-in returned a nonzero result code.\n\n"
        "Attributes: code (int), the result code; message (str), the plug-in's text for it.";
    py::register_exception_translator(&translatePluginError);
    tessan::python::bindFunctions(module);
    tessan::python::bindData(module);
    tessan::python::bindProfile(module);
    tessan::python::bindFit(module);
    tessan::python::bindSld(module);
    tessan::python::bindSample(module);
    tessan::python::bindSeries(module);
}
