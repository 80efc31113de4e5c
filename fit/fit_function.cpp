/*
 * Looks a model name up in a fixed table of fittable functions and, when it is absent, chooses the
 * refusal that explains why that name cannot be used. The pointer returned refers to static
 * storage, so callers do not free it.
 */
#include "fit/fit_function.h"

namespace tessan::fit {

namespace {

constexpr FitFunction kFitFunctions[] = {
    {"TessanAll", CoefficientLayout::Real, true},
    {"Tessan_imagAll", CoefficientLayout::Absorbing, true},
};

}  // namespace

const FitFunction* findFitFunction(std::string_view name, std::string* why) {
    for (const FitFunction& function : kFitFunctions) {
        if (function.name == name) return &function;
    }
    // `why` must point to a string, as each branch below writes it; a successful lookup leaves it
    // untouched.
    if (name == "Tessan_bmagAll") {
        *why = "Tessan_bmagAll gives the two spin states together, which a fit of one "
               "reflectivity curve cannot use";
    } else if (name == "parrattReflectance") {
        *why = "parrattReflectance returns the real part of the reflection amplitude, not a "
               "reflectivity, so it cannot be fitted to measured reflectivity";
    } else if (name == "Tessan" || name == "Tessan_imag") {
        *why = std::string(name) + " is a point function; fit with its all-at-once form " +
               std::string(name) + "All";
    } else {
        *why = "unknown function '" + std::string(name) + "'; a fit can use TessanAll or "
               "Tessan_imagAll";
    }
    return nullptr;
}

}  // namespace tessan::fit
