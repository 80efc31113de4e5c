/*
 * Classifies a plug-in function by the kinds of its parameters, compared in number and order, so a
 * Number followed by a Wave is Unsupported, not Point.
 */
#include "cli/model/function_shape.h"

#include <vector>

namespace tessan::cli {

Shape shapeOf(const standin::FunctionDeclaration& function) {
    using standin::ParamKind;
    std::vector<ParamKind> kinds;
    for (const standin::Parameter& parameter : function.parameters) kinds.push_back(parameter.kind);
    if (kinds == std::vector<ParamKind>{ParamKind::Wave, ParamKind::Number}) return Shape::Point;
    if (kinds == std::vector<ParamKind>(3, ParamKind::Wave)) return Shape::AllAtOnce;
    return Shape::Unsupported;
}

}  // namespace tessan::cli
