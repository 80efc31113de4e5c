// tessan.read_data(): measured reflectivity read by the command line's own readers.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "formats/data_file.h"
#include "formats/text_file.h"
#include "formats/model_file.h"
#include "cli/model/scan_reading.h"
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

std::optional<double> optionalValue(py::handle value, const char* argument) {
    if (value.is_none()) return std::nullopt;
    if (py::isinstance<py::bool_>(value) || !PyNumber_Check(value.ptr()) || PyComplex_Check(value.ptr()))
        throw py::value_error(std::string(argument) + " must be a number or None");
    return py::cast<double>(value);
}

// (q, r, dr or None, dq or None, format name, theta or None, dtheta or None, the
// wavelength lines as (λ, weight) pairs); OSError for a file that cannot be read,
// ValueError naming the file and line for one that cannot be parsed. With `columns` the
// file is read as tessan-host reads --columns, angles turned into Q with the probe's
// wavelength.
py::tuple readData(const std::string& path, py::handle resolution, const std::string& columns,
                   py::handle wavelength, py::handle energy, const std::string& wavelengths,
                   const std::string& probe) {
    std::optional<cli::ResolutionKind> kind = toResolution(resolution);
    cli::InstrumentSettings settings;
    settings.columns = columns;
    settings.probe = {probe, optionalValue(wavelength, "wavelength"), optionalValue(energy, "energy"), wavelengths};
    cli::ScanData scan;
    std::string error;
    bool readable = false, parsed = false;
    {
        py::gil_scoped_release released;
        // A file that cannot be read is an OSError, one that cannot be parsed a ValueError.
        std::string text;
        readable = cli::readTextFile(path, &text, &error);
        parsed = readable && cli::readScan(path, settings, kind, &scan, &error);
    }
    if (!readable) {
        PyErr_SetString(PyExc_OSError, error.c_str());
        throw py::error_already_set();
    }
    if (!parsed) throw py::value_error(error);
    // The command line's warnings, as Python warnings the caller can filter or raise.
    for (const std::string& warning : scan.warnings) {
        if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 2) != 0) throw py::error_already_set();
    }
    const cli::MeasuredData& data = scan.data;
    py::list lines;
    for (const fit::WavelengthLine& line : scan.instrument.lines) lines.append(py::make_tuple(line.wavelength, line.weight));
    return py::make_tuple(columnOrNone(data.q, true), columnOrNone(data.r, true),
                          columnOrNone(data.dr, !data.dr.empty()),
                          columnOrNone(data.dq, !data.dq.empty()), formatName(data.format),
                          columnOrNone(data.theta, !data.theta.empty()),
                          columnOrNone(data.dtheta, !data.dtheta.empty()), lines);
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
    if (side.qMin) host["qMin"] = *side.qMin;
    if (side.qMax) host["qMax"] = *side.qMax;
    if (side.resolution) host["resolution"] = *side.resolution == fit::Resolution::Sigma ? "sigma" : "fwhm";
    if (side.thetaOffset) host["thetaOffset"] = *side.thetaOffset;
    if (side.dTheta) host["dTheta"] = *side.dTheta;
    if (side.beamWidth) host["beamWidth"] = *side.beamWidth;
    if (side.sampleLength) host["sampleLength"] = *side.sampleLength;
    return py::make_tuple(py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data()),
                          host);
}

}  // namespace

void bindData(py::module_& module) {
    module.def("_read_data", &readData, py::arg("path"), py::arg("resolution") = py::none(),
               py::arg("columns") = "", py::arg("wavelength") = py::none(), py::arg("energy") = py::none(),
               py::arg("wavelengths") = "", py::arg("probe") = "",
               "The columns of a data file as (q, r, dr, dq, format); see tessan.read_data. Points "
               "whose dR is exactly 0 are left out with a UserWarning that counts them.");
    module.def("_read_model", &readModel, py::arg("path"),
               "A model file's coefficient wave and its host comments as (coefs, dict).");
}

}  // namespace tessan::python
