// globals={"Vmullayers": 2, ...}: the host's global numeric variables for a call.
#ifndef TESSAN_PYTHON_GLOBALS_ARGUMENT_H
#define TESSAN_PYTHON_GLOBALS_ARGUMENT_H

#include <pybind11/pybind11.h>

#include <map>
#include <string>

namespace tessan::python {

// None gives no globals; otherwise a dict of str names to real numbers (not bools) that
// the plug-in reads, with V_gausspoints from 1 to 1024 (as tessan-host --set takes
// them), else ValueError.
std::map<std::string, double> toGlobals(const pybind11::handle& globals);

}  // namespace tessan::python

#endif
