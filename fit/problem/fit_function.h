// The external functions a fit can use as its model, and what the host must know
// about each: the coefficient layout it reads and whether it smears with a resolution.
#ifndef TESSAN_FIT_FIT_FUNCTION_H
#define TESSAN_FIT_FIT_FUNCTION_H

#include <string>
#include <string_view>

#include "kernels/model/coefficient_layouts.h"

namespace tessan::fit {

struct FitFunction {
    std::string_view name;
    CoefficientLayout layout;
    // A resolution applies: the function takes a Q wave twice as long as its output,
    // FWHM resolutions in the second half, or (for a spin pair) the host smears.
    bool smears;
    // Returns spin up and spin down as the real and imaginary parts of a complex wave,
    // fitted against a pair of curves; it has no smearing of its own, so the host smears
    // its curves with the plug-in's rule (fit/evaluation/host_smearing.h).
    bool spinPair = false;
};

// The function a fit can use, or null with the reason in *why: an unknown name (the
// fittable ones listed), or a declared function whose result is not one reflectivity
// per Q.
const FitFunction* findFitFunction(std::string_view name, std::string* why);

}  // namespace tessan::fit

#endif
