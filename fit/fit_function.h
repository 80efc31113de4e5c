// The external functions a fit can use as its model, and what the host must know
// about each: the coefficient layout it reads and whether it smears with a resolution.
#ifndef TESSAN_FIT_FIT_FUNCTION_H
#define TESSAN_FIT_FIT_FUNCTION_H

#include <string>
#include <string_view>

#include "kernels/coefficient_layouts.h"

namespace tessan::fit {

struct FitFunction {
    std::string_view name;
    CoefficientLayout layout;
    // Takes a Q wave twice as long as its output, FWHM resolutions in the second half.
    bool smears;
};

// The function a fit can use, or null with the reason in *why: an unknown name (the
// fittable ones listed), or a declared function whose result is not one reflectivity
// per Q.
const FitFunction* findFitFunction(std::string_view name, std::string* why);

}  // namespace tessan::fit

#endif
