// tessan.Sample's compiled part: a sample file or text read in the model language and
// compiled for one probe, through the same library function as tessan-host's --sample.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>

#include "python/bindings.h"
#include "python/sample_argument.h"
#include "sample/compile/compiled_sample.h"
#include "sample/language/description_reader.h"

namespace py = pybind11;

namespace tessan::python {

namespace {

// Gives both compile functions the same reading of the probe arguments. The three names handed
// over are the Python argument names, and a refusal is raised as ValueError with the library's
// text.
sample::ProbeSettings settingsOf(const std::string& probe, std::optional<double> energy,
                                 std::optional<double> wavelength, bool absorption) {
    sample::ProbeSettings s;
    std::string error;
    if (!sample::probeSettingsFrom(probe, energy, wavelength, absorption,
                                   {"probe", "energy", "wavelength"}, &s, &error))
        throw py::value_error(error);
    return s;
}

// The text becomes a description plus header facts, then a stack resolved for the probe, then the
// compiled sample. The first step that fails ends the call with its own message. The probe
// arguments are checked before the text is read.
std::shared_ptr<sample::CompiledSample> compileText(const std::string& text, const std::string& source,
                                                    const std::string& probe, std::optional<double> energy,
                                                    std::optional<double> wavelength, bool absorption) {
    sample::ProbeSettings settings = settingsOf(probe, energy, wavelength, absorption);
    sample::Description description;
    sample::HeaderFacts facts;
    std::string error;
    if (!sample::readDescriptionText(text, source, &description, &facts, &error))
        throw py::value_error(error);
    // A probe chosen by the caller wins over the one in the text's header. The header counts only
    // when none was chosen, and a header probe that cannot be parsed leaves the settings as they
    // were instead of raising.
    if (!settings.probeChosen && !facts.probe.empty()) {
        sample::Probe fromHeader;
        if (sample::parseProbe(facts.probe, &fromHeader, &error)) settings.probe = fromHeader;
    }
    sample::ResolvedStack stack;
    auto compiled = std::make_shared<sample::CompiledSample>();
    // The order matters: compile() takes over the stack that resolveStack() filled, and the ||
    // skips it when resolving failed, so `error` still holds the message of the step that went
    // wrong.
    if (!sample::resolveStack(description, settings, &stack, &error) ||
        !compiled->compile(std::move(stack), &error))
        throw py::value_error(error);
    return compiled;
}

// Differs from compileText in that reading, resolving and compiling are one library call, which
// receives the settings as the arguments gave them.
std::shared_ptr<sample::CompiledSample> compileFile(const std::string& path, const std::string& probe,
                                                    std::optional<double> energy,
                                                    std::optional<double> wavelength, bool absorption) {
    sample::ProbeSettings settings = settingsOf(probe, energy, wavelength, absorption);
    auto compiled = std::make_shared<sample::CompiledSample>();
    std::string error;
    if (!sample::compileSampleFile(path, settings, compiled.get(), &error)) throw py::value_error(error);
    return compiled;
}

// Builds one dict per parameter from two lists read with the same index: name, unit, value and
// bounds from parameters(), the expression from the stack. This relies on both lists having the
// same order and on the stack's being at least as long.
py::list parametersOf(const sample::CompiledSample& s) {
    py::list list;
    for (size_t i = 0; i < s.parameters().size(); ++i) {
        const fit::ModelParameter& p = s.parameters()[i];
        py::dict entry;
        entry["name"] = p.name;
        entry["unit"] = p.unit;
        entry["value"] = p.value;
        // Both branches are wrapped in py::object because a conditional expression needs one
        // common type, and a tuple and None have none. The same holds for the expression below.
        entry["vary"] = p.varied ? py::object(py::make_tuple(p.lower, p.upper)) : py::object(py::none());
        const std::string& expression = s.stack().parameters[i].value.expression;
        entry["expression"] = expression.empty() ? py::object(py::none()) : py::object(py::str(expression));
        list.append(entry);
    }
    return list;
}

}  // namespace

// A null result means the object is no compiled sample, which curveMeasurement takes as the sign
// to read it as plain coefficients. Otherwise the pointer shares ownership with the Python object,
// so the model stays alive for as long as a measurement holds it.
std::shared_ptr<const fit::CoefficientModel> compiledSampleOf(py::handle object) {
    if (!py::isinstance<sample::CompiledSample>(object)) return nullptr;
    return py::cast<std::shared_ptr<sample::CompiledSample>>(object);
}

void bindSample(py::module_& module) {
    // The shared_ptr holder is what lets compiledSampleOf cast an object to a shared owner. No
    // constructor is bound, so Python gets instances from the two compile functions below.
    py::class_<sample::CompiledSample, std::shared_ptr<sample::CompiledSample>>(
        module, "_CompiledSample", "A sample compiled for one probe; see tessan.Sample.")
        .def_property_readonly("function", &sample::CompiledSample::function)
        .def_property_readonly("coefficients",
                               [](const sample::CompiledSample& s) {
                                   // The values are copied into a new array at each access, so
                                   // writing to it in Python does not change the sample.
                                   return py::array_t<double>(static_cast<py::ssize_t>(s.coefficients().size()),
                                                              s.coefficients().data());
                               })
        .def_property_readonly("globals",
                               [](const sample::CompiledSample& s) {
                                   py::dict globals;
                                   for (const auto& [name, value] : s.globals()) globals[py::str(name)] = value;
                                   return globals;
                               })
        .def_property_readonly("parameters", &parametersOf)
        .def_property_readonly("warnings", [](const sample::CompiledSample& s) { return s.stack().warnings; })
        .def("host_value", &sample::CompiledSample::hostValue);
    module.def("_compile_sample_text", &compileText, py::arg("text"), py::arg("source"), py::arg("probe"),
               py::arg("energy"), py::arg("wavelength"), py::arg("absorption"));
    module.def("_compile_sample_file", &compileFile, py::arg("path"), py::arg("probe"), py::arg("energy"),
               py::arg("wavelength"), py::arg("absorption"));
}

}  // namespace tessan::python
