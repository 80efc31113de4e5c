// resolution="fwhm" or "sigma": how a resolution number is meant.
#ifndef TESSAN_PYTHON_RESOLUTION_ARGUMENT_H
#define TESSAN_PYTHON_RESOLUTION_ARGUMENT_H

#include <pybind11/pybind11.h>

#include <string>

#include "fit/host_side.h"

namespace tessan::python {

inline fit::Resolution toResolution(const std::string& resolution) {
    if (resolution == "fwhm") return fit::Resolution::Fwhm;
    if (resolution == "sigma") return fit::Resolution::Sigma;
    throw pybind11::value_error("resolution must be 'fwhm' or 'sigma', not '" + resolution + "'");
}

}  // namespace tessan::python

#endif
