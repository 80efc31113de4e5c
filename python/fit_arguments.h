// The arguments of a fit as Python gives them, read into the fitting library's terms:
// a model (a coefficient wave or a compiled tessan.Sample) with its host side and Q
// window as one measurement, a curve's columns, and the varied parameters, starts and
// priors by name. tessan.fit and tessan.fit_series's joint fit read them alike, so they
// refuse the same arguments in the same words.
#ifndef TESSAN_PYTHON_FIT_ARGUMENTS_H
#define TESSAN_PYTHON_FIT_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "fit/problem/problem.h"

namespace tessan::python {

// A one-dimensional array of numbers as a vector; ValueError naming `argument` otherwise.
std::vector<double> toVector(pybind11::handle value, const char* argument);

// None as `absent`, or a real number (int or float, not bool); ValueError otherwise.
double optionalNumber(pybind11::handle value, const char* argument, double absent);

// The host side and window of one curve, each None or a number.
struct CurveSettings {
    std::string function;
    double qOffset = 0;                   // Å⁻¹
    pybind11::handle dq, dqPercent;       // starts of dQ (Å⁻¹) and dQPercent (%)
    std::string resolution = "fwhm";      // how dq, dq_percent and a dq column are meant
    pybind11::handle qMin, qMax;          // Å⁻¹
    bool unweighted = false;
};

// ValueError for host-side settings no curve can be fitted with: an offset, resolution
// or Q limit that cannot be used, dq with dq_percent, an unknown resolution. The
// function is not looked at (a sample chooses its own).
void checkCurveSettings(const CurveSettings& settings);

// The measurement of `model` (an array in the function's layout, or a compiled sample,
// which recomputes the wave from its own parameters), without data. ValueError for an
// unknown function, an offset or resolution that cannot be used.
fit::Measurement curveMeasurement(pybind11::handle model, const CurveSettings& settings);

// A curve's columns into `m`: q, r, dr and dq (None: no such column), named `source`;
// `prefix` names them in messages ("down." for a spin pair's second curve).
void setColumns(pybind11::handle q, pybind11::handle r, pybind11::handle dr, pybind11::handle dq,
                const std::string& source, const std::string& prefix, fit::Measurement* m);

// {name: (lower, upper)}, {name: value} of starts and {name: (mean, sd)} of priors, each
// with the problem's own refusals (an unknown name lists the names).
void addVaried(fit::Problem* problem, const pybind11::dict& vary);
void setStarts(fit::Problem* problem, const pybind11::dict& starts);
void addPriors(fit::Problem* problem, const pybind11::dict& prior);

}  // namespace tessan::python

#endif
