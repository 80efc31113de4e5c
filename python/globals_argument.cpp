#include "python/globals_argument.h"

#include <string>
#include <vector>

#include "formats/global_setting.h"

namespace py = pybind11;

namespace tessan::python {

std::map<std::string, double> toGlobals(const py::handle& globals) {
    std::map<std::string, double> values;
    if (globals.is_none()) return values;
    if (!py::isinstance<py::dict>(globals)) {
        throw py::value_error("globals must be a dict of names and numbers");
    }
    for (auto item : py::reinterpret_borrow<py::dict>(globals)) {
        if (!py::isinstance<py::str>(item.first)) {
            throw py::value_error("globals: names must be str, not " +
                                  std::string(py::str(item.first.get_type().attr("__name__"))));
        }
        std::string name = item.first.cast<std::string>();
        // Numbers only (PyFloat_AsDouble takes no text); True is no count.
        bool boolean = py::isinstance<py::bool_>(item.second);
        double value = boolean ? -1.0 : PyFloat_AsDouble(item.second.ptr());
        if (boolean || (value == -1.0 && PyErr_Occurred())) {
            PyErr_Clear();
            throw py::value_error("globals['" + name + "'] must be a number");
        }
        values[name] = value;
    }
    // The command line's rules: only the globals the plug-in reads, and a smearing rule
    // of 1 to 1024 points (its cost grows with the square of its order).
    const std::vector<cli::GlobalSetting> settings(values.begin(), values.end());
    if (std::string why = cli::globalsProblem(settings, "globals"); !why.empty()) {
        throw py::value_error(why);
    }
    return values;
}

}  // namespace tessan::python
