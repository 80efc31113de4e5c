// The parts of the extension module _tessan, each defined in its bind_*.cpp and called
// once from the module's definition.
#ifndef TESSAN_PYTHON_BINDINGS_H
#define TESSAN_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

namespace tessan::python {

// functions(), layout(), reflectivity(), and loading the plug-in.
void bindFunctions(pybind11::module_& module);
// read_data(): the command line's readers of measured data.
void bindData(pybind11::module_& module);
// sld_profile(): the depth profile of a film.
void bindProfile(pybind11::module_& module);
// fit(): the fitting library.
void bindFit(pybind11::module_& module);
// Sample: a sample in the model language compiled for one probe.
void bindSample(pybind11::module_& module);
// sld(): a material's SLD from its formula and density.
void bindSld(pybind11::module_& module);
// The checks of fit_series shared with the command line.
void bindSeries(pybind11::module_& module);

}  // namespace tessan::python

#endif
