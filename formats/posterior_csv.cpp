/*
 * Builds two CSV texts in memory, each a header line followed by rows with the same fields in the
 * same order. The caller keeps names and data in step: chainCsv needs one name per chain
 * parameter, profileBandCsv one label per band.
 */
#include "formats/posterior_csv.h"

#include "formats/number_text.h"
#include "fit/results/posterior_summary.h"

namespace tessan::cli {

std::string chainCsv(const fit::EnsembleChain& chain, int64_t burn, int64_t thin,
                     const std::vector<std::string>& names) {
    std::string text = "step,walker,log_probability";
    for (const std::string& name : names) text += "," + name;
    text += "\n";
    for (int64_t step : fit::keptSteps(chain, burn, thin)) {
        for (int w = 0; w < chain.walkers; ++w) {
            text += std::to_string(step) + "," + std::to_string(w) + "," +
                    formatNumber(chain.logProbabilityAt(step, w));
            const double* x = chain.position(step, w);
            for (int p = 0; p < chain.parameters; ++p) text += "," + formatNumber(x[p]);
            text += "\n";
        }
    }
    return text;
}

std::string profileBandCsv(const std::vector<std::string>& labels, const std::vector<fit::ProfileBand>& bands) {
    std::string text = "z";
    for (const std::string& label : labels) {
        // A label "D2O" gives D2O.median; an empty one drops the dot too.
        const std::string prefix = label.empty() ? "" : label + ".";
        text += "," + prefix + "median," + prefix + "lower95," + prefix + "upper95";
    }
    text += "\n";
    // front() below needs at least one band; without bands the text is the header alone.
    if (bands.empty()) return text;
    // The first band's depths set the row count, so every other band needs a value at each of
    // these indices.
    for (size_t i = 0; i < bands.front().z.size(); ++i) {
        text += formatNumber(bands.front().z[i]);
        for (const fit::ProfileBand& band : bands)
            text += "," + formatNumber(band.median[i]) + "," + formatNumber(band.lower95[i]) + "," +
                    formatNumber(band.upper95[i]);
        text += "\n";
    }
    return text;
}

}  // namespace tessan::cli
