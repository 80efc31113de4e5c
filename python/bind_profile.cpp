// tessan.sld_profile(): a film's SLD against depth, as tessan-host fit --plot draws it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sample/profile/sld_profile.h"
#include "kernels/model/coefficient_layouts.h"
#include "kernels/model/layer_model.h"
#include "python/bindings.h"
#include "python/double_array.h"
#include "python/count_argument.h"
#include "python/globals_argument.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

// Every check runs before the profile is computed, so a bad argument ends in a ValueError and no
// partial result. The layout found from the function name decides how the coefficients are counted
// below.
py::tuple sldProfile(py::handle coefs, const std::string& function, py::handle pointCount,
                     py::handle globals, bool magnetic) {
    CoefficientLayout layout;
    if (!layoutOfFunction(function, &layout)) {
        throw py::value_error("function: no coefficient layout is known for '" + function + "'");
    }
    if (magnetic && layout != CoefficientLayout::Magnetic) {
        throw py::value_error("magnetic: " + function + " has no magnetic SLD");
    }
    const auto points = static_cast<int>(toCount(pointCount, "points", fit::kProfilePointRange));
    py::array_t<double> array = toDoubleArray(coefs, "coefs");
    const std::vector<double> c(array.data(), array.data() + array.size());
    const int64_t header = layoutDescription(layout).header;
    // The tests come before the cast because converting a NaN or a double beyond the int64 range
    // is undefined behaviour. The bound of 1e9 also keeps 4 * layers far from overflow. A
    // fractional count is cut, so 2.7 counts as 2 layers.
    const bool countable = !c.empty() && std::isfinite(c[0]) && c[0] >= 0 && c[0] < 1e9;
    const int64_t layers = countable ? static_cast<int64_t>(c[0]) : -1;
    // For two layers, header + 8 values leave a rest of 0, so there is no block. Header + 12 leave
    // 4, which is one block layer, and header + 10 leave 2, which is refused.
    const int64_t rest = static_cast<int64_t>(c.size()) - header - 4 * layers;
    // The test for a negative layer count must stand by itself: with -1 the formula above adds 4
    // to the rest, which could then pass the other two tests.
    if (layers < 0 || rest < 0 || rest % 4 != 0) {
        throw py::value_error("coefs: " + std::to_string(c.size()) + " values do not fit " +
                              function + "'s layout for their layer count: " +
                              std::to_string(header) + " + 4 per layer (+ 4 per block layer)");
    }
    const std::map<std::string, double> named = toGlobals(globals);
    const std::vector<cli::GlobalSetting> settings(named.begin(), named.end());
    cli::SldProfile profile =
        cli::sldProfile(c, layout, cli::blockFromGlobals(settings, rest / 4), points);
    // Given no base object, array_t copies the values. The arrays therefore outlive the local
    // profile, and each vector has to hold at least `points` values.
    const auto column = [points](const std::vector<double>& values) {
        return py::array_t<double>(static_cast<py::ssize_t>(points), values.data());
    };
    if (magnetic) return py::make_tuple(column(profile.z), column(profile.sld), column(profile.msld));
    return py::make_tuple(column(profile.z), column(profile.sld));
}

}  // namespace

void bindProfile(py::module_& module) {
    module.def("sld_profile", &sldProfile, py::arg("coefs"), py::kw_only(),
               py::arg("function") = "TessanAll", py::arg("points") = py::int_(400),
               py::arg("globals") = py::none(), py::arg("magnetic") = false,
               R"(sld_profile(coefs: ArrayLike, *, function: str = "TessanAll", points: int = 400, globals: dict[str, float] | None = None, magnetic: bool = False) -> tuple[numpy.ndarray, ...]

The film's scattering length density against depth, as (z, sld): z in Å, 0 at the
interface with the fronting medium and growing into the film, from four roughnesses
above the first interface to four below the last; sld the real part in 1e-6 Å⁻².
Each interface is an error-function step as wide as its roughness, as the kernels'
roughness factor assumes; a real-SLD layer's solvent fraction is filled by the backing
medium; the absorbing and magnetic layouts give their real (nuclear) SLD. With
magnetic=True (Tessan_bmagAll) the result is (z, sld, msld), msld the magnetic SLD
stepping at the same interfaces (spin up sees sld + msld, spin down sld - msld). A
multilayer block is inserted where globals (Vmullayers, Vappendlayer, Vmulrep) put it,
read as the plug-in reads them.)");
}

}  // namespace tessan::python
