/*
 * Writes an ensemble chain and a profile band as CSV text: a header line, then one line per
 * record.
 */
#include "cli/formats/posterior_csv.h"

#include "cli/output/number_text.h"
#include "fit/posterior_summary.h"

namespace tessan::cli {

std::string chainCsv(const fit::EnsembleChain& chain, int64_t burn, int64_t thin,
                     const std::vector<std::string>& names) {
    std::string text = "step,walker,log_probability";
    // The names must match chain.parameters in number and order, or the header and the rows below
    // disagree.
    for (const std::string& name : names) text += "," + name;
    text += "\n";
    // Steps are the outer loop: 3 kept steps of 4 walkers give 12 lines.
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

std::string profileBandCsv(const fit::ProfileBand& band) {
    std::string text = "z,median,lower95,upper95\n";
    // band.z sets the row count; the other three vectors are indexed unchecked and must be as
    // long.
    for (size_t i = 0; i < band.z.size(); ++i)
        text += formatNumber(band.z[i]) + "," + formatNumber(band.median[i]) + "," +
                formatNumber(band.lower95[i]) + "," + formatNumber(band.upper95[i]) + "\n";
    return text;
}

}  // namespace tessan::cli
