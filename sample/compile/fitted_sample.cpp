/*
 * Gives every model parameter its start value, overlays what the fit found for those belonging to
 * measurement m, and passes the table with the host's values to CompiledSample::write.
 */
#include "sample/compile/fitted_sample.h"

#include <cmath>
#include <limits>

namespace tessan::sample {

std::string fittedSampleText(const CompiledSample& sample, const fit::Problem& problem,
                             const fit::Summary& summary, size_t m, const fit::HostSide& side) {
    std::vector<CompiledSample::Fitted> fitted(sample.parameters().size());
    for (size_t k = 0; k < fitted.size(); ++k) fitted[k].value = sample.parameters()[k].value;
    const std::vector<fit::Parameter>& parameters = problem.parameters();
    for (size_t i = 0; i < parameters.size(); ++i) {
        // NaN tells write() that there is no sigma. It stays for a parameter that was not varied,
        // and for a varied one when the summary holds fewer sigmas than varied parameters.
        double sigma = std::numeric_limits<double>::quiet_NaN();
        for (size_t v = 0; v < summary.varied.size(); ++v)
            if (summary.varied[v] == i && v < summary.sigma.size()) sigma = summary.sigma[v];
        // One fit parameter can drive several targets, so its value may land in several places of
        // this sample and in other measurements, which are skipped.
        for (const fit::ParameterTarget& t : parameters[i].targets) {
            if (t.measurement != m || t.kind != fit::ParameterTarget::Kind::ModelParameter) continue;
            CompiledSample::Fitted& f = fitted[static_cast<size_t>(t.index)];
            f.value = summary.values[i];
            f.varied = parameters[i].varied;
            f.lower = parameters[i].lower;
            f.upper = parameters[i].upper;
            f.sigma = sigma;
        }
    }
    // The resolution as FWHM, the product the call uses, so that it reads back unchanged.
    const double toFwhm = side.resolution == fit::Resolution::Sigma ? fit::kFwhmPerSigma : 1.0;
    std::vector<std::pair<std::string, double>> host;
    if (side.qOffset != 0.0) host.emplace_back("qOffset", side.qOffset);
    // NaN marks a resolution that is not set, which is left out, while a dQ of 0 is written.
    if (!std::isnan(side.dQ)) host.emplace_back("dQ", side.dQ * toFwhm);
    if (!std::isnan(side.dQPercent)) host.emplace_back("dQPercent", side.dQPercent * toFwhm);
    return sample.write(fitted, host);
}

}  // namespace tessan::sample
