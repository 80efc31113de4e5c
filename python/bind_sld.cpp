// tessan.sld(): the SLD of a material from its formula and density, as tessan-host sld
// computes it.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>

#include "python/bindings.h"
#include "sample/materials/sld_request.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

const char kSldDoc[] =
    "sld(formula, density=None, number_density=None, probe='neutron', energy=None,\n"
    "    wavelength=None, magnetic_moment=None) -> Sld\n\n"
    "The scattering length density of a material, as tessan-host sld computes it.\n\n"
    "formula         a chemical formula: 'Si', 'SiO2', 'Si0.9Ge0.1', 'Ca(OH)2', 'Fe[57]2O3',\n"
    "                'D2O' (symbols are case-sensitive)\n"
    "density         mass density in g/cm^3; or\n"
    "number_density  formula units per nm^3; with neither, a pure element takes its natural\n"
    "                density, a common material its tabulated one, anything else an estimate\n"
    "                (with a warning); gases must be given one\n"
    "probe           'neutron' or 'xray'\n"
    "energy          X-rays: photon energy in keV, 0.03 to 30; or\n"
    "wavelength      in Å (X-rays: instead of energy; neutrons: for absorption_length)\n"
    "magnetic_moment neutrons: Bohr magnetons per formula unit, for the magnetic SLD\n\n"
    "SLDs are in 1e-6 Å^-2 with the imaginary part positive for absorption (the SLD is\n"
    "real - i*imag; the absorbing layout's isld is imag * 1e-6). Neutron absorption is the\n"
    "1/v law, the same at every wavelength. X-ray f1, f2 are Henke's, interpolated linearly\n"
    "in energy. Notes on estimates (an estimated density, resonance absorbers) are issued\n"
    "as warnings. Bad input raises ValueError.";

// The match is exact and case-sensitive, so 'Neutron' raises ValueError just as an unknown word
// does.
sample::Probe probeOf(const std::string& probe) {
    if (probe == "neutron") return sample::Probe::neutron;
    if (probe == "xray") return sample::Probe::xray;
    throw py::value_error("probe must be 'neutron' or 'xray', not '" + probe + "'");
}

// A failed calculation raises ValueError with the library's message, and no warnings are issued
// then. After a successful one each note becomes a Python UserWarning before the result is
// returned.
sample::SldResult sld(const std::string& formula, std::optional<double> density,
                      std::optional<double> numberDensity, const std::string& probe,
                      std::optional<double> energy, std::optional<double> wavelength,
                      std::optional<double> magneticMoment) {
    // The fields are filled by position. Both densities have the same type, as do energy,
    // wavelength and moment, so a changed order in SldRequest would still compile and mix them up.
    // probeOf raises here, before anything is calculated.
    const sample::SldRequest request{formula, density, numberDensity, probeOf(probe), energy,
                                     wavelength, magneticMoment};
    sample::SldResult result;
    std::string error;
    if (!sample::calculateSld(request, &result, &error)) throw py::value_error(error);
    for (const std::string& warning : result.warnings) {
        // The call returns nonzero when the user's warning filter turns warnings into exceptions.
        // The Python error is then already set, and error_already_set carries it on; returning a
        // result with an error pending would make the interpreter fail. Stack level 1 names the
        // Python line that called sld().
        if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
    }
    return result;
}

}  // namespace

// Sld has read-only properties and no bound constructor, so Python obtains one by calling sld().
// Its number_density is converted from units per Å^3 to units per nm^3: a nm^3 holds 1000 Å^3, so
// 0.05 becomes 50.
void bindSld(py::module_& module) {
    py::class_<sample::SldResult>(module, "Sld",
                                  "The SLD of a material and what it was computed from.")
        .def_property_readonly("real", [](const sample::SldResult& r) { return r.sld.real; },
                               "real part, 1e-6 Å^-2")
        .def_property_readonly("imag", [](const sample::SldResult& r) { return r.sld.imag; },
                               "imaginary part, 1e-6 Å^-2, positive for absorption")
        .def_readonly("mass_density", &sample::SldResult::massDensity, "g/cm^3")
        .def_property_readonly("number_density",
                               [](const sample::SldResult& r) { return r.formulaUnitsPerA3 * 1000; },
                               "formula units per nm^3")
        .def_readonly("density_source", &sample::SldResult::densitySource,
                      "'given', 'from the number density given', or where the density came from")
        .def_readonly("wavelength", &sample::SldResult::wavelengthAngstrom, "Å")
        .def_property_readonly(
            "energy",
            [](const sample::SldResult& r) -> std::optional<double> {
                // An empty optional reaches Python as None. Neutrons return here, so energyKeV is
                // read for X-rays alone.
                if (r.probe == sample::Probe::neutron) return std::nullopt;
                return r.energyKeV;
            },
            "photon energy in keV; None for neutrons")
        .def_readonly("magnetic", &sample::SldResult::magneticSld,
                      "magnetic SLD, 1e-6 Å^-2, from magnetic_moment (0 without one)")
        .def_readonly("absorption_length", &sample::SldResult::absorptionLengthAngstrom,
                      "Å: the depth at which absorption alone leaves 1/e of the intensity")
        .def("__iter__",
             [](const sample::SldResult& r) {
                 // Iterating over a tuple of exactly two values is what makes `real, imag = ...`
                 // work. The iterator holds its own reference to the tuple, so the temporary may
                 // go.
                 return py::iter(py::make_tuple(r.sld.real, r.sld.imag));
             },
             "real, imag = tessan.sld(...)")
        .def("__repr__", [](const sample::SldResult& r) {
            // Python's repr of a float gives the shortest digits that read back to the same
            // double, so 2.07 shows as 2.07, where std::to_string would print 2.070000 and lose
            // small values.
            return "Sld(" + r.formula.text + ": real=" + py::repr(py::float_(r.sld.real)).cast<std::string>() +
                   ", imag=" + py::repr(py::float_(r.sld.imag)).cast<std::string>() +
                   " (1e-6 Å^-2), mass_density=" +
                   py::repr(py::float_(r.massDensity)).cast<std::string>() + ")";
        });
    // pybind11 pairs these names with the parameters of sld() by position, so both lists have to
    // keep the same order. A None default arrives as an empty optional, which leaves the choice of
    // a density or wavelength to the calculation.
    module.def("sld", &sld, py::arg("formula"), py::arg("density") = py::none(),
               py::arg("number_density") = py::none(), py::arg("probe") = "neutron",
               py::arg("energy") = py::none(), py::arg("wavelength") = py::none(),
               py::arg("magnetic_moment") = py::none(), kSldDoc);
}

}  // namespace tessan::python
