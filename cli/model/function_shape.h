// How a plug-in function's declared parameters are filled.
#ifndef TESSAN_CLI_MODEL_FUNCTION_SHAPE_H
#define TESSAN_CLI_MODEL_FUNCTION_SHAPE_H

#include "standin/declarations.h"

namespace tessan::cli {

// A point function takes the coefficient wave and Q; an all-at-once function the
// coefficient, output and Q waves.
enum class Shape { Point, AllAtOnce, Unsupported };

Shape shapeOf(const standin::FunctionDeclaration& function);

}  // namespace tessan::cli

#endif
