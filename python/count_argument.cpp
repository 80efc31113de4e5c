#include "python/count_argument.h"

#include <string>

namespace py = pybind11;

namespace tessan::python {

uint64_t toCount(py::handle value, const char* name, fit::CountRange range) {
    const std::string typed = py::str(value);
    // An integer's text is its digits, so the command line's reader of typed counts
    // applies as it is; True, 5.0 and "5" are no integers.
    const bool integer = !py::isinstance<py::bool_>(value) && PyIndex_Check(value.ptr()) &&
                         !py::isinstance<py::str>(value);
    uint64_t count = 0;
    std::string error;
    if (!integer || !fit::parseCount(name, typed, range, &count, &error)) {
        throw py::value_error(fit::countOutOfRange(name, range, typed));
    }
    return count;
}

}  // namespace tessan::python
