/*
 * Holds the fixed list of functions that reflect can use and finds them by exact name. A lookup
 * succeeds only if this list and the shared layout table agree on the coefficient layout, so a
 * non-null result can be trusted to describe how its coefficients are read. The same shared table
 * supplies the field names for the one-line layout text.
 */
#include "cli/model/reflect_functions.h"

namespace tessan::cli {

namespace {

// findReflectFunction hands out pointers into this static array, so they stay valid and are not
// the caller's to free.
const ReflectFunction kFunctions[] = {
    {"Tessan", true, CoefficientLayout::Real, ResultKind::Reflectivity, false,
     "reflectivity at one Q, real SLDs"},
    {"Tessan_imag", true, CoefficientLayout::Absorbing, ResultKind::Reflectivity, false,
     "reflectivity at one Q, complex SLDs"},
    {"TessanAll", false, CoefficientLayout::Real, ResultKind::Reflectivity, true,
     "reflectivity for a Q wave, real SLDs, optional resolution smearing"},
    {"Tessan_imagAll", false, CoefficientLayout::Absorbing, ResultKind::Reflectivity, true,
     "reflectivity for a Q wave, complex SLDs, optional resolution smearing"},
    {"parrattReflectance", false, CoefficientLayout::Real, ResultKind::AmplitudeReal, false,
     "real part of the reflection amplitude (Parratt), real SLDs"},
    {"Tessan_bmagAll", false, CoefficientLayout::Magnetic, ResultKind::SpinStates, false,
     "spin-up and spin-down reflectivities of a magnetic film (complex output)"},
};

}  // namespace

std::string layoutSummary(CoefficientLayout layout) {
    const LayoutDescription& description = layoutDescription(layout);
    std::string text;
    for (int i = 0; i < description.header; ++i)
        text += (i == 0 ? "" : " ") + std::string(description.headerFields[static_cast<size_t>(i)].name);
    text += ", then per layer:";
    for (const LayoutField& field : description.layerFields) text += " " + std::string(field.name);
    return text;
}

const ReflectFunction* findReflectFunction(const std::string& name) {
    for (const ReflectFunction& function : kFunctions) {
        if (name != function.name) continue;
        // The one table of layouts and this list name the same layout.
        CoefficientLayout layout;
        // A disagreement returns null just as an unknown name does, so the caller cannot tell the
        // two apart.
        if (!layoutOfFunction(name, &layout) || layout != function.layout) return nullptr;
        return &function;
    }
    return nullptr;
}

}  // namespace tessan::cli
