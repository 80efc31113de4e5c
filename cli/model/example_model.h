// Built-in example films, one per coefficient layout, for a first run without a model file.
#ifndef TESSAN_CLI_MODEL_EXAMPLE_MODEL_H
#define TESSAN_CLI_MODEL_EXAMPLE_MODEL_H

#include <string>
#include <vector>

#include "cli/model/reflect_functions.h"

namespace tessan::cli {

struct ExampleModel {
    std::string description;
    std::vector<double> coefficients;
};

ExampleModel exampleModel(CoefficientLayout layout);

}  // namespace tessan::cli

#endif
