// Counts given from Python (threads, population, walkers, steps, seeds, ...), read with
// the ranges and the message every front end uses (fit/problem/count_limits.h).
#ifndef TESSAN_PYTHON_COUNT_ARGUMENT_H
#define TESSAN_PYTHON_COUNT_ARGUMENT_H

#include <pybind11/pybind11.h>

#include <cstdint>

#include "fit/problem/count_limits.h"

namespace tessan::python {

// A Python or numpy integer inside `range`. Anything else (a bool, a float even when
// whole, a number outside the range, however large) raises ValueError with
// fit::countOutOfRange's message, quoting the value as Python prints it.
uint64_t toCount(pybind11::handle value, const char* name, fit::CountRange range);

}  // namespace tessan::python

#endif
