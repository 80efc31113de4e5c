// What `tessan-host reflect` knows about the plug-in's functions: which coefficient
// layout each reads, what its result means and whether it smears with a resolution.
#ifndef TESSAN_CLI_MODEL_REFLECT_FUNCTIONS_H
#define TESSAN_CLI_MODEL_REFLECT_FUNCTIONS_H

#include <string>

#include "kernels/model/coefficient_layouts.h"

namespace tessan::cli {

enum class ResultKind {
    Reflectivity,   // one real reflectivity per Q
    SpinStates,     // spin-up and spin-down reflectivities as a complex value per Q
    AmplitudeReal,  // the real part of the reflection amplitude, may be negative
};

struct ReflectFunction {
    const char* name;
    bool pointFunction;  // one Q per call, else the whole Q wave at once
    CoefficientLayout layout;
    ResultKind result;
    bool smears;  // takes a Q wave with resolutions
    const char* summary;
};

// Null when reflect does not know the function.
const ReflectFunction* findReflectFunction(const std::string& name);

// The entries of a layout as the table in kernels/model/coefficient_layouts.h names them:
// "layerCount scale sldFronting sldBacking background roughnessBacking, then per
// layer: thickness sld solvent roughness".
std::string layoutSummary(CoefficientLayout layout);

}  // namespace tessan::cli

#endif
