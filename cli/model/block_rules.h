// What the plug-in makes of a coefficient wave and the globals of the repeated block
// (Vmullayers M layers, Vappendlayer a, Vmulrep R copies), told in words for the
// command line: why a wave does not fit (code 10004), and when a block asked for with
// --set is switched off by the plug-in's rules.
#ifndef TESSAN_CLI_MODEL_BLOCK_RULES_H
#define TESSAN_CLI_MODEL_BLOCK_RULES_H

#include <string>
#include <vector>

#include "formats/global_setting.h"
#include "kernels/model/coefficient_layouts.h"

namespace tessan::cli {

// "it holds 10 numbers; 2 layers need 6 + 4 × 2 = 14", and with a block "... and a
// block of Vmullayers = 1 layer 4 more, 18 in all".
std::string coefficientCountExplanation(CoefficientLayout layout,
                                        const std::vector<double>& coefficients,
                                        const std::vector<GlobalSetting>& globals);

// One sentence per reason the block asked for is not evaluated; empty when no block
// global was set or the block is evaluated.
std::vector<std::string> blockWarnings(CoefficientLayout layout,
                                       const std::vector<double>& coefficients,
                                       const std::vector<GlobalSetting>& globals,
                                       bool pointFunction);

}  // namespace tessan::cli

#endif
