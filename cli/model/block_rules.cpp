/*
 * Works out from the coefficient numbers and the --set globals how a wave's size and its repeated
 * block add up, and returns the finding as text. Both public functions take the layer count from
 * layerCount and the globals from lastSet, then compare against the layout's header plus four
 * numbers per layer. Nothing here runs the plug-in or changes its inputs.
 */
#include "cli/model/block_rules.h"

#include <cmath>
#include <optional>

#include "formats/number_text.h"

namespace tessan::cli {

namespace {

// The last --set of a global, truncated toward zero as the plug-in reads it.
std::optional<double> lastSet(const std::vector<GlobalSetting>& globals, const std::string& name) {
    std::optional<double> value;
    for (const GlobalSetting& global : globals) {
        // Later entries overwrite earlier ones: 2 followed by 3.7 gives 3. An empty result means
        // the name was not set at all, which callers tell apart from a value of 0.
        if (global.first == name) value = std::trunc(global.second);
    }
    return value;
}

// Entry 0 as the plug-in reads a layer count; empty when it cannot be one.
std::optional<double> layerCount(const std::vector<double>& coefficients) {
    if (coefficients.empty() || !std::isfinite(coefficients[0])) return std::nullopt;
    // Cut before the range test, so 2.9 counts as 2 layers.
    double count = std::trunc(coefficients[0]);
    if (count < 0 || count > 9e18) return std::nullopt;
    return count;
}

std::string layers(double count) {
    return formatNumber(count) + (count == 1 ? " layer" : " layers");
}

}  // namespace

std::string coefficientCountExplanation(CoefficientLayout layout,
                                        const std::vector<double>& coefficients,
                                        const std::vector<GlobalSetting>& globals) {
    std::string holds = "it holds " + std::to_string(coefficients.size()) + " numbers";
    std::optional<double> count = layerCount(coefficients);
    if (!count) {
        // An empty wave has no entry 0 to quote, so its text ends after "it holds 0 numbers".
        return holds + (coefficients.empty() ? ""
                                             : "; entry 0, the layer count, is " +
                                                   formatNumber(coefficients[0]) +
                                                   ", not a count of layers");
    }
    int header = layoutDescription(layout).header;
    // Kept in double: a count may reach 9e18, and four times that would overflow a 64-bit integer.
    double needed = header + 4 * *count;
    std::string text = holds + "; " + layers(*count) + (*count == 1 ? " needs " : " need ") +
                       std::to_string(header) +
                       " + 4 \u00d7 " + formatNumber(*count) + " = " + formatNumber(needed);
    std::optional<double> block = lastSet(globals, "Vmullayers");
    // The block's own layers also take four numbers each. A Vmullayers that is unset or below 1
    // adds nothing to the sum, in line with the first check in blockWarnings.
    if (block && *block >= 1) {
        text += ", and a block of Vmullayers = " + layers(*block) + " " +
                formatNumber(4 * *block) + " more, " + formatNumber(needed + 4 * *block) +
                " in all";
    }
    return text;
}

std::vector<std::string> blockWarnings(CoefficientLayout layout,
                                       const std::vector<double>& coefficients,
                                       const std::vector<GlobalSetting>& globals,
                                       bool pointFunction) {
    std::optional<double> mullayers = lastSet(globals, "Vmullayers");
    std::optional<double> appendlayer = lastSet(globals, "Vappendlayer");
    std::optional<double> mulrep = lastSet(globals, "Vmulrep");
    std::optional<double> count = layerCount(coefficients);
    std::vector<std::string> warnings;
    // Setting any one of the three globals counts as asking for a block.
    if (!mullayers && !appendlayer && !mulrep) return warnings;
    const std::string off = "the repeated block is not evaluated: ";
    // The checks run in order and the first that fails decides, so at most one warning comes back.
    // Vmullayers comes first because without block layers the other two globals have nothing to
    // act on.
    if (!mullayers || *mullayers < 1) {
        warnings.push_back(off + (mullayers ? "Vmullayers is " + formatNumber(*mullayers) +
                                                  ", not a count of at least 1 layer"
                                            : "Vmullayers, its number of layers, is not set"));
        return warnings;
    }
    if (!count) return warnings;  // the wave is refused anyway
    double plain = layoutDescription(layout).header + 4 * *count;
    // A size equal to the plain model's leaves no numbers for a block: with a header of 6 and 2
    // layers, that is 14. For a point function this test is skipped.
    if (!pointFunction && static_cast<double>(coefficients.size()) == plain) {
        warnings.push_back(off + "the model holds no block layers after its " + layers(*count));
        return warnings;
    }
    if (!mulrep || *mulrep < 1) {
        warnings.push_back(off + (mulrep ? "Vmulrep is " + formatNumber(*mulrep) +
                                               ", not a count of at least 1 copy"
                                         : "Vmulrep, its number of copies, is not set"));
    } else if (appendlayer && *appendlayer < 0) {
        // The value is already truncated, so -0.5 passes as 0. An unset Vappendlayer raises no
        // warning.
        warnings.push_back(off + "Vappendlayer is " + formatNumber(*appendlayer) +
                           ", not a layer (0 = under the fronting medium)");
    } else if (appendlayer && *appendlayer > *count) {
        // Equal to the count is still allowed: with 2 layers, 0, 1 and 2 pass and 3 is reported.
        warnings.push_back(off + "Vappendlayer = " + formatNumber(*appendlayer) +
                           " lies beyond the model's " + layers(*count));
    }
    return warnings;
}

}  // namespace tessan::cli
