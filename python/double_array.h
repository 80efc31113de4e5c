// Python arguments as one-dimensional arrays of doubles for the plug-in's waves.
#ifndef TESSAN_PYTHON_DOUBLE_ARRAY_H
#define TESSAN_PYTHON_DOUBLE_ARRAY_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace tessan::python {

// The caller's own array when it is already a contiguous one-dimensional float64 array
// (no copy), otherwise a float64 copy made once. Integers and floats of any size are
// accepted (longdouble rounded to the nearest double); anything else (complex, text, objects, bools, a wrong number of dimensions)
// raises ValueError naming `argument`.
pybind11::array_t<double> toDoubleArray(pybind11::handle value, const char* argument);

}  // namespace tessan::python

#endif
