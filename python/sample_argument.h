// A compiled sample passed where a model is expected (tessan.fit(sample, ...)).
#ifndef TESSAN_PYTHON_SAMPLE_ARGUMENT_H
#define TESSAN_PYTHON_SAMPLE_ARGUMENT_H

#include <pybind11/pybind11.h>

#include <memory>

#include "fit/problem/coefficient_model.h"

namespace tessan::python {

// The sample's coefficient model, or null when `object` is not a compiled sample.
std::shared_ptr<const fit::CoefficientModel> compiledSampleOf(pybind11::handle object);

}  // namespace tessan::python

#endif
