// What `tessan-host reflect` knows about the plug-in's functions: which coefficient
// layout each reads, what its result means and whether it smears with a resolution.
#ifndef TESSAN_CLI_REFLECT_FUNCTIONS_H
#define TESSAN_CLI_REFLECT_FUNCTIONS_H

#include <string>

namespace tessan_cli {

enum class CoefficientLayout {
    Real,       // 6 + 4N: N, scale, SLD fronting, SLD backing, background, roughness; layers
    Absorbing,  // 8 + 4N: the same with an imaginary SLD after each real one
    Magnetic,   // 8 + 4N: the same with a magnetic SLD after each nuclear one
};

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

}  // namespace tessan_cli

#endif
