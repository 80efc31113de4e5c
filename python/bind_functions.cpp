// tessan.functions(), tessan.layout() and tessan.reflectivity(): the plug-in's functions
// called through the stand-in host, with the caller's arrays as waves.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fit/problem/fit_function.h"
#include "kernels/model/coefficient_layouts.h"
#include "python/bindings.h"
#include "python/count_argument.h"
#include "python/double_array.h"
#include "python/globals_argument.h"
#include "python/host_side_arguments.h"
#include "python/plugin_error.h"
#include "python/plugin_session.h"
#include "standin/call.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

using standin::Arg;
using standin::ParamKind;

const char* kindName(ParamKind kind) { return kind == ParamKind::Wave ? "wave" : "number"; }

// A (wave, number) function gives its value as the call's result, one Q at a time, so
// evaluatePoints has to loop over it.
bool isPointFunction(const standin::FunctionDeclaration& f) {
    return f.parameters.size() == 2 && f.parameters[0].kind == ParamKind::Wave &&
           f.parameters[1].kind == ParamKind::Number;
}

// Three waves are taken to mean coefficients, output and Q, the order in which reflectivity passes
// them. Only the kinds are checked here, not the roles.
bool isAllAtOnceFunction(const standin::FunctionDeclaration& f) {
    if (f.parameters.size() != 3) return false;
    for (const standin::Parameter& p : f.parameters) {
        if (p.kind != ParamKind::Wave) return false;
    }
    return true;
}

// Builds the list for the unknown-function message; the separator goes before each name but the
// first, so an empty declaration list gives an empty string.
std::string declaredNames(const standin::Declarations& declarations) {
    std::string names;
    for (const standin::FunctionDeclaration& f : declarations.functions) {
        names += (names.empty() ? "" : ", ") + f.name;
    }
    return names;
}

// A function that is declared but has no entry point is refused like an unknown name. The
// reference points into the plug-in's declarations, so the caller must hold its lease for as long
// as it uses it.
const standin::FunctionDeclaration& declaredFunction(const standin::Plugin& plugin,
                                                     const std::string& name) {
    const standin::Declarations& declarations = plugin.declarations();
    int index = declarations.indexOf(name);
    if (index < 0 || plugin.entryPoint(index) == nullptr) {
        throw py::value_error("function: unknown function '" + name + "'; the plug-in has " +
                              declaredNames(declarations));
    }
    return declarations.functions[static_cast<size_t>(index)];
}

// For callers that cannot go on without a layout. Those that can, such as declaredFunctions and
// reflectivity, ask layoutOfFunction directly and handle a false answer themselves.
CoefficientLayout layoutOf(const std::string& function) {
    CoefficientLayout layout;
    if (!layoutOfFunction(function, &layout)) {
        throw py::value_error("no coefficient layout is known for '" + function + "'");
    }
    return layout;
}

// Code 0 is success and returns quietly; any other code becomes a PluginError carrying the
// plug-in's own declared message.
void throwOnFailure(const standin::Plugin& plugin, const std::string& function, int code) {
    if (code != 0) throw PluginError(function, code, plugin.declarations().messageFor(code));
}

// A point function once per Q (+ q_offset). Runs without the GIL.
int evaluatePoints(standin::Call& call, const std::string& function, TessanWaveHandle coefWave,
                   const double* q, int64_t points, double qOffset, double* out) {
    // The offset is added here, point by point: q 0.010 with an offset of 0.001 is evaluated at
    // 0.011. The first nonzero code ends the loop, leaving the later entries of out untouched; the
    // caller then throws, so a partly filled array is not returned.
    for (int64_t i = 0; i < points; ++i) {
        standin::CallResult outcome =
            call.run(function, {Arg::wave(coefWave), Arg::number(q[i] + qOffset)});
        if (outcome.code != 0) return outcome.code;
        out[i] = outcome.result;
    }
    return 0;
}

// Functions the fitting library does not know count as not smearing, so a resolution given for
// them is refused.
bool smears(const std::string& function) {
    std::string why;
    const fit::FitFunction* known = fit::findFitFunction(function, &why);
    // A spin pair is smeared by a fit on the host side; the function itself takes none.
    return known != nullptr && known->smears && !known->spinPair;
}

// Works in three stages: check and convert the arguments with the GIL held, call the plug-in
// without it, then turn the result code into an exception or return the array. Python objects are
// created and errors thrown only in the outer two stages.
py::array_t<double> reflectivity(py::handle coefs, py::handle q, py::handle dq,
                                 const std::string& function, const std::string& resolution,
                                 double qOffset, py::handle dqPercent, py::handle globals) {
    // Declared first and so destroyed last: plugin and declaration below both refer to what this
    // lease provides.
    PluginLease lease;
    const standin::Plugin& plugin = lease.plugin();
    const standin::FunctionDeclaration& declaration = declaredFunction(plugin, function);
    bool point = isPointFunction(declaration);
    if (!point && !isAllAtOnceFunction(declaration)) {
        throw py::value_error("function: " + function + " takes parameters tessan cannot supply");
    }
    // These arrays own the memory that the borrowed waves point into, so they must stay in scope
    // until the call has finished.
    py::array_t<double> coefArray = toDoubleArray(coefs, "coefs");
    py::array_t<double> qArray = toDoubleArray(q, "q");
    const int64_t points = static_cast<int64_t>(qArray.size());
    HostSideArguments host = toHostSide(dq, qOffset, dqPercent, resolution, points);
    // A resolution can come as a column or as a constant. Either one is an error for a function
    // that does not smear, because dropping it would return an unsmeared curve that looks smeared.
    const bool smeared = host.hasColumn || host.side.hasConstantResolution();
    if (smeared && !smears(function)) {
        // Names the argument at fault: a constant resolution with dq left at None can only have
        // come from dq_percent. Tessan with dq_percent=5 therefore starts the message with
        // "dq_percent".
        throw py::value_error(std::string(host.side.hasConstantResolution() && dq.is_none()
                                              ? "dq_percent"
                                              : "dq") +
                              ": " + function + " does not smear; only TessanAll and "
                              "Tessan_imagAll take a resolution");
    }
    // A point function gets plain Q values, with the offset added in evaluatePoints. An
    // all-at-once function gets no separate offset or resolution, so the wave built from host must
    // carry both.
    py::array_t<double> qWave = point ? qArray : qWaveFor(qArray, host, smeared);
    std::map<std::string, double> globalValues = toGlobals(globals);

    // Tessan_bmagAll's complex output wave is (up, down) pairs: an (n, 2) array.
    bool spinPairs = false;
    // layout is read only after layoutOfFunction has succeeded, since it holds no value otherwise.
    // Point functions are skipped: they return one number per Q and cannot give a pair.
    if (!point) {
        CoefficientLayout layout;
        spinPairs = layoutOfFunction(function, &layout) && layout == CoefficientLayout::Magnetic;
    }
    // A complex number is two adjacent doubles, so row i of the (n, 2) array is exactly complex
    // element i: up at double 2i, down at 2i + 1. Three points need six doubles.
    py::array_t<double> result =
        spinPairs ? py::array_t<double>({points, int64_t{2}}) : py::array_t<double>(points);
    double* out = result.mutable_data();
    // A new numpy array is uninitialised; zeroing it gives a defined value to entries the plug-in
    // does not write. result.size() counts both columns, so three spin pairs clear 48 bytes.
    std::memset(out, 0, sizeof(double) * static_cast<size_t>(result.size()));

    // Lives outside the block so that the code survives it and the exception is thrown with the
    // GIL held again.
    int code = 0;
    {
        py::gil_scoped_release released;
        standin::Call call(plugin);
        // Globals belong to this call object, not to the plug-in, which keeps concurrent calls
        // apart. They must be set before run for the function to see them.
        for (const auto& global : globalValues) call.setGlobal(global.first, global.second);
        TessanWaveHandle coefWave = call.borrowInput(coefArray.data(), coefArray.size());
        if (point) {
            code = evaluatePoints(call, function, coefWave, qArray.data(), points,
                                  host.side.qOffset, out);
        } else {
            // The wave lies directly over the result's buffer, so nothing is copied back
            // afterwards. Its length is in elements of its type: for spin pairs it is points
            // complex values, not 2 × points.
            TessanWaveHandle outWave = call.borrowWave(
                spinPairs ? TESSAN_WAVE_COMPLEX128 : TESSAN_WAVE_FLOAT64, points, out);
            // The length is that of qWave itself, since qWaveFor decides how the wave is built.
            TessanWaveHandle qHandle = call.borrowInput(qWave.data(), qWave.size());
            // Only the code is taken from the outcome, as the reflectivities are already in out.
            // The order coefficients, output, Q is fixed by the function's signature.
            code = call.run(function, {Arg::wave(coefWave), Arg::wave(outWave), Arg::wave(qHandle)})
                       .code;
        }
    }
    throwOnFailure(plugin, function, code);
    return result;
}

using FunctionRow = std::tuple<std::string, int, std::vector<std::tuple<std::string, std::string>>,
                               bool, py::object>;

// The rows hold copies of the names and numbers, so they remain valid after the lease ends.
std::vector<FunctionRow> declaredFunctions() {
    PluginLease lease;
    std::vector<FunctionRow> rows;
    for (const standin::FunctionDeclaration& f : lease.plugin().declarations().functions) {
        std::vector<std::tuple<std::string, std::string>> parameters;
        for (const standin::Parameter& p : f.parameters) parameters.emplace_back(p.name, kindName(p.kind));
        CoefficientLayout layout;
        py::object layoutName = py::none();
        // A function without a known layout is still listed, with None in that place; layout()
        // raises ValueError for the same function.
        if (layoutOfFunction(f.name, &layout)) layoutName = py::str(std::string(layoutDescription(layout).name));
        rows.emplace_back(f.name, f.index, parameters, f.threadSafe, layoutName);
    }
    return rows;
}

// Lists the coefficients first and the host's parameters after them, so an entry's position in the
// first part is its index in the wave. TessanAll with 2 layers and a block of 1 has 6 + 4·2 + 4·1
// = 18 coefficients, and qOffset and the others follow from position 18, counted from 0.
std::vector<std::tuple<std::string, std::string>> layoutEntries(const std::string& function,
                                                                py::handle layerCount,
                                                                py::handle blockCount,
                                                                bool angleScan) {
    // Both counts are checked against the same range before the layout is expanded, which bounds
    // the size of the list.
    const auto layers = static_cast<int64_t>(toCount(layerCount, "layers", fit::kLayoutLayerRange));
    const auto block = static_cast<int64_t>(toCount(blockCount, "block", fit::kLayoutLayerRange));
    std::vector<std::tuple<std::string, std::string>> entries;
    for (const LayoutEntry& entry : expandLayout(layoutOf(function), layers, block)) {
        entries.emplace_back(entry.name, std::string(entry.unit));
    }
    for (const fit::HostSideField& field : fit::kHostSideFields) {
        entries.emplace_back(std::string(field.name), std::string(field.unit));
    }
    // Angle parameters are listed on request only, because a measurement in Q refuses them.
    if (angleScan) {
        for (const fit::HostSideField& field : fit::kAngleSideFields) {
            entries.emplace_back(std::string(field.name), std::string(field.unit));
        }
    }
    return entries;
}

// Static help text that nothing checks against the code: a change to the defaults in
// bindFunctions, to the functions that smear or to a layout has to be repeated here by hand.
const char kReflectivityDoc[] = R"(reflectivity(coefs: ArrayLike, q: ArrayLike, dq: ArrayLike | float | None = None, *, function: str = "TessanAll", resolution: str = "fwhm", q_offset: float = 0.0, dq_percent: float | None = None, globals: dict[str, float] | None = None) -> numpy.ndarray

The plug-in's function evaluated at every Q; returns a new numpy array.

coefs: the coefficient wave in the layout `function` reads (names and units:
  tessan.layout(function)).
  TessanAll, Tessan, parrattReflectance (real SLD), 6 + 4N entries:
    layerCount N, scale, sldFronting, sldBacking, background, roughnessBacking,
    then per layer (1 = next to the fronting medium): thickness, sld, solvent,
    roughness (of the interface above the layer).
  Tessan_imagAll, Tessan_imag (absorbing), 8 + 4N entries:
    layerCount, scale, sldFronting, isldFronting, sldBacking, isldBacking,
    background, roughnessBacking, then per layer thickness, sld, isld, roughness.
  Tessan_bmagAll (magnetic), 8 + 4N entries: as the absorbing layout with magnetic
    SLDs (msldFronting, msldBacking, msld) in place of the imaginary ones.
  A multilayer block of M layers (4M more entries) is described by the globals
  Vmullayers (M), Vappendlayer and Vmulrep.
  Units: thicknesses and roughnesses in Å; SLDs and magnetic SLDs in 1e-6 Å⁻²;
  imaginary SLDs in Å⁻² (without the 1e-6); solvent in percent (filled by the
  backing medium); the result is scale × R + |background|.
q: momentum transfer in the fronting medium, Å⁻¹, one-dimensional.
dq: the Gaussian resolution for the smearing functions TessanAll and
  Tessan_imagAll, Å⁻¹: an array (one per Q) or a number (the same for every Q).
dq_percent: instead of dq, a resolution of dq_percent / 100 × Q at each Q.
  Resolutions must be finite and 0 or more (the plug-in would smear a negative
  width as its absolute value), q_offset finite.
resolution: "fwhm" (default) when dq or dq_percent is a full width at half maximum,
  "sigma" when it is a standard deviation.
q_offset: Å⁻¹ added to every Q before the call (the host's qOffset parameter).
  The smearing uses V_gausspoints quadrature points per Q (default 17).
function: one of tessan.functions(). The point functions Tessan and Tessan_imag
  are called once per Q.
globals: the host's global variables for this call only, e.g.
  {"Vmullayers": 2, "Vappendlayer": 1, "Vmulrep": 20}; other calls, also on other
  threads at the same time, never see them. Only the globals the plug-in reads are
  taken, and V_gausspoints from 1 to 1024, as tessan-host --set takes them.

Returns an array of len(q) reflectivities; for Tessan_bmagAll an array of shape
(len(q), 2) holding spin up and spin down; for parrattReflectance Re r, the real part
of the reflection amplitude (it may be negative).

Contiguous float64 arrays are used in place; other numbers are converted once. The
caller's arrays are never written. The computation runs without the GIL, so threads
can call at once.

Raises ValueError for an argument of the wrong shape, type or length (naming it),
and tessan.PluginError (with .code and .message) when the plug-in returns a nonzero
result code, e.g. 10004 when coefs does not fit its layer count.)";

}  // namespace

void bindFunctions(py::module_& module) {
    module.def("_load", &loadPlugin, py::arg("path"),
               "Loads the plug-in module at path; done once by the package on import.");
    // The lambda gives Python a function that takes no arguments and returns None, as an exit
    // handler needs.
    module.def(
        "_unload", [] { unloadPlugin(); },
        "Cleans up and unloads the plug-in; registered to run at exit.");
    module.def("_functions", &declaredFunctions,
               "The declared functions as (name, index, parameters, thread_safe, layout).");
    // The counts arrive as plain handles, so toCount, not pybind11's own conversion, decides what
    // is accepted and words the refusal. angle_scan can be given by keyword only.
    module.def("layout", &layoutEntries, py::arg("function"), py::arg("layers") = py::int_(1),
               py::arg("block") = py::int_(0), py::kw_only(), py::arg("angle_scan") = false,
               R"(layout(function: str, layers: int = 1, block: int = 0, *, angle_scan: bool = False) -> list[tuple[str, str]]

The coefficient wave `function` reads, as (name, unit) pairs in wave order, for
`layers` layers and a multilayer block of `block` layers (each 0 to 10000):
layerCount, scale, ...,
thickness1, sld1, ..., blockThickness1, ...; then the host's own parameters, which
are no entries of the wave: qOffset (Å⁻¹, added to every Q), dQ (a constant
resolution, Å⁻¹) and dQPercent (a resolution proportional to Q, %); with
angle_scan=True also those of data measured in angle: thetaOffset (°, added to every
θ), dTheta (the beam's divergence, ° FWHM), beamWidth and sampleLength (mm, the
footprint's). These are the names tessan.fit and tessan-host fit use. Units are '' for
pure numbers, 'Å', '1e-6 Å⁻²' (SLDs), 'Å⁻²' (imaginary SLDs), 'Å⁻¹', '°', 'mm' and '%'.)");
    // Only coefs, q and dq may be positional: reflectivity(c, q, 0.01) works, while the function
    // name must be given as function=. dq, dq_percent and globals default to None, which the
    // converters receive as it is.
    module.def("reflectivity", &reflectivity, py::arg("coefs"), py::arg("q"),
               py::arg("dq") = py::none(), py::kw_only(), py::arg("function") = "TessanAll",
               py::arg("resolution") = "fwhm", py::arg("q_offset") = 0.0,
               py::arg("dq_percent") = py::none(), py::arg("globals") = py::none(),
               kReflectivityDoc);
}

}  // namespace tessan::python
