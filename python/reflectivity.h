// tessan.reflectivity as C++ code of the module can call it, for the model curve of a fit.
#ifndef TESSAN_PYTHON_REFLECTIVITY_H
#define TESSAN_PYTHON_REFLECTIVITY_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

namespace tessan::python {

// [GIL held] See the docstring of tessan.reflectivity in bind_functions.cpp.
pybind11::array_t<double> reflectivity(pybind11::handle coefs, pybind11::handle q,
                                       pybind11::handle dq, const std::string& function,
                                       const std::string& resolution, double qOffset,
                                       pybind11::handle dqPercent, pybind11::handle globals);

}  // namespace tessan::python

#endif
