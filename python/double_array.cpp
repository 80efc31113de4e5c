/*
 * Turns a Python argument into a one-dimensional float64 array, sharing memory when the input
 * already fits and converting it otherwise. The type and shape are checked before the forced
 * conversion, which by itself would accept too much.
 */
#include "python/double_array.h"

#include <string>

namespace py = pybind11;

namespace tessan::python {

namespace {

// Writes shapes as Python does: "(5,)" for one dimension, "(2, 3)" for two and "()" for a scalar.
std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        if (d > 0) text += ", ";
        text += std::to_string(array.shape(d));
    }
    return text + (array.ndim() == 1 ? ",)" : ")");
}

}  // namespace

py::array_t<double> toDoubleArray(py::handle value, const char* argument) {
    using Contiguous = py::array_t<double, py::array::c_style>;
    if (py::isinstance<Contiguous>(value)) {
        auto array = py::reinterpret_borrow<Contiguous>(value);
        if (array.ndim() != 1) {
            throw py::value_error(std::string(argument) + " must be one-dimensional, not of shape " +
                                  shapeText(array));
        }
        return array;
    }
    // ensure() clears the Python error on failure and returns an empty handle, so the ValueError
    // below replaces numpy's own.
    py::array array = py::array::ensure(value);
    if (!array) {
        throw py::value_error(std::string(argument) + " must be an array of numbers");
    }
    char kind = array.dtype().kind();
    // Has to precede the forced cast, which would turn bools into 0 and 1 and drop imaginary
    // parts.
    if (kind != 'f' && kind != 'i' && kind != 'u') {
        throw py::value_error(std::string(argument) + " must hold real numbers, not " +
                              std::string(py::str(array.dtype())));
    }
    if (array.ndim() != 1) {
        throw py::value_error(std::string(argument) + " must be one-dimensional, not of shape " +
                              shapeText(array));
    }
    // Forced: numpy refuses a cast that may lose precision, as from longdouble, which is
    // rounded to the nearest double here (the plug-in computes in doubles anyway).
    return py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
}

}  // namespace tessan::python
