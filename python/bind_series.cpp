// The checks of tessan.fit_series that the command line makes too, in its words.
#include <pybind11/pybind11.h>

#include <string>

#include "formats/series_values.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace tessan::python {

void bindSeries(py::module_& module) {
    module.def(
        "_check_series_values",
        [](size_t values, size_t curves) {
            std::string error;
            if (!cli::checkSeriesValueCount("values", values, curves, &error)) throw py::value_error(error);
        },
        py::arg("values"), py::arg("curves"),
        "ValueError unless there is one series value per curve, in the words of tessan-host fit.");
}

}  // namespace tessan::python
