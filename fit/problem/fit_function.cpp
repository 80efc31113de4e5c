/*
 * Looks a model function up by its exact name in a small constant table. A match returns a pointer
 * into that table, which stays valid for the whole run, and leaves *why untouched; any other name
 * gives null and a reason.
 */
#include "fit/problem/fit_function.h"

namespace tessan::fit {

namespace {

constexpr FitFunction kFitFunctions[] = {
    {"TessanAll", CoefficientLayout::Real, true},
    {"Tessan_imagAll", CoefficientLayout::Absorbing, true},
    {"Tessan_bmagAll", CoefficientLayout::Magnetic, true, true},
};

}  // namespace

const FitFunction* findFitFunction(std::string_view name, std::string* why) {
    for (const FitFunction& function : kFitFunctions) {
        if (function.name == name) return &function;
    }
    // Known names that cannot be fitted get their own reason before the generic one: Tessan is
    // answered with TessanAll.
    if (name == "parrattReflectance") {
        *why = "parrattReflectance returns the real part of the reflection amplitude, not a "
               "reflectivity, so it cannot be fitted to measured reflectivity";
    } else if (name == "Tessan" || name == "Tessan_imag") {
        *why = std::string(name) + " is a point function; fit with its all-at-once form " +
               std::string(name) + "All";
    } else {
        *why = "unknown function '" + std::string(name) + "'; a fit can use TessanAll, "
               "Tessan_imagAll or Tessan_bmagAll (a spin pair)";
    }
    return nullptr;
}

}  // namespace tessan::fit
