// tessan.read_data(): measured reflectivity read by the command line's own readers.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/formats/data_file.h"
#include "cli/formats/text_file.h"
#include "cli/formats/model_file.h"
#include "python/bindings.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

py::object columnOrNone(const std::vector<double>& values, bool present) {
    if (!present) return py::none();
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

const char* formatName(cli::DataFormat format) {
    switch (format) {
        case cli::DataFormat::Orso:
            return "orso";
        case cli::DataFormat::IgorText:
            return "igor text";
        case cli::DataFormat::PlainColumns:
            break;
    }
    return "plain columns";
}

std::optional<cli::ResolutionKind> toResolution(const py::handle& resolution) {
    if (resolution.is_none()) return std::nullopt;
    std::string name = py::isinstance<py::str>(resolution) ? resolution.cast<std::string>() : "";
    if (name == "fwhm") return cli::ResolutionKind::Fwhm;
    if (name == "sigma") return cli::ResolutionKind::Sigma;
    throw py::value_error("resolution must be 'fwhm', 'sigma' or None, not " +
                          std::string(py::repr(resolution)));
}

// (q, r, dr or None, dq or None, format name); OSError for a file that cannot be read,
// ValueError naming the file and line for one that cannot be parsed.
py::tuple readData(const std::string& path, py::handle resolution) {
    std::optional<cli::ResolutionKind> kind = toResolution(resolution);
    cli::MeasuredData data;
    std::string error;
    bool readable = false, parsed = false;
    {
        py::gil_scoped_release released;
        std::string text;
        readable = cli::readTextFile(path, &text, &error);
        parsed = readable && cli::parseDataText(text, path, cli::detectDataFormat(path, text),
                                                kind, &data, &error);
    }
    if (!readable) {
        PyErr_SetString(PyExc_OSError, error.c_str());
        throw py::error_already_set();
    }
    if (!parsed) throw py::value_error(error);
    // The command line's warning, as a Python warning the caller can filter or raise.
    if (std::string warning = cli::leftOutWarning(data, path); !warning.empty() &&
        PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 2) != 0) {
        throw py::error_already_set();
    }
    return py::make_tuple(columnOrNone(data.q, true), columnOrNone(data.r, true),
                          columnOrNone(data.dr, !data.dr.empty()),
                          columnOrNone(data.dq, !data.dq.empty()), formatName(data.format));
}

// A model file: the coefficient wave, and the host's settings its comments give as a
// dict of qOffset, dQ, dQPercent and resolution ("fwhm" or "sigma").
py::tuple readModel(const std::string& path) {
    std::vector<double> values;
    cli::ModelHostSide side;
    std::string error;
    bool readable = false, parsed = false;
    {
        py::gil_scoped_release released;
        std::string text;
        readable = cli::readTextFile(path, &text, &error);
        parsed = readable && cli::parseModelText(text, path, &values, &side, &error);
    }
    if (!readable) {
        PyErr_SetString(PyExc_OSError, error.c_str());
        throw py::error_already_set();
    }
    if (!parsed) throw py::value_error(error);
    py::dict host;
    if (side.qOffset) host["qOffset"] = *side.qOffset;
    if (side.dQ) host["dQ"] = *side.dQ;
    if (side.dQPercent) host["dQPercent"] = *side.dQPercent;
    if (side.resolution) host["resolution"] = *side.resolution == fit::Resolution::Sigma ? "sigma" : "fwhm";
    return py::make_tuple(py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data()),
                          host);
}

}  // namespace

void bindData(py::module_& module) {
    module.def("_read_data", &readData, py::arg("path"), py::arg("resolution") = py::none(),
               "The columns of a data file as (q, r, dr, dq, format); see tessan.read_data. Points "
               "whose dR is exactly 0 are left out with a UserWarning that counts them.");
    module.def("_read_model", &readModel, py::arg("path"),
               "A model file's coefficient wave and its host comments as (coefs, dict).");
}

}  // namespace tessan::python
