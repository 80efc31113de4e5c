// The host side of a call as Python gives it: q_offset, dq (one resolution per Q or a
// constant), dq_percent and resolution; and the Q wave they make for the plug-in.
#ifndef TESSAN_PYTHON_HOST_SIDE_ARGUMENTS_H
#define TESSAN_PYTHON_HOST_SIDE_ARGUMENTS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "fit/problem/host_side.h"

namespace tessan::python {

struct HostSideArguments {
    fit::HostSide side;
    pybind11::array_t<double> dqColumn;  // one resolution per Q; empty for none or a constant
    bool hasColumn = false;
};

// resolution="fwhm" or "sigma", else ValueError.
fit::Resolution toResolution(const std::string& resolution);

// ValueError for dq together with dq_percent, a value that is not a real number, a
// resolution that is negative or not finite, a q_offset that is not finite, or a dq
// array whose length is not `points`.
HostSideArguments toHostSide(pybind11::handle dq, double qOffset, pybind11::handle dqPercent,
                             const std::string& resolution, int64_t points);

// ValueError naming argument[i] for the first resolution of a column that is negative
// or not finite (fit::resolutionProblem's message).
void checkResolutionColumn(const double* dq, int64_t points, const char* argument);

// The Q wave of an all-at-once call: Q + q_offset, then for a smeared call one FWHM
// resolution per point by the fitting library's rule (a dq array in sigma converted).
// The caller's own array when there is nothing to add.
pybind11::array_t<double> qWaveFor(const pybind11::array_t<double>& q,
                                   const HostSideArguments& host, bool smeared);

}  // namespace tessan::python

#endif
