/*
 * Lets a command handle a sample without reading the sample file itself: refusing options, merging
 * block globals, choosing host values to write and building ORSO text. The functions share no
 * state; a refusal comes back as text for the command to print. Widths are turned into FWHM for
 * the written host values, while orsoWithSample goes the other way and divides FWHM by
 * fit::kFwhmPerSigma.
 */
#include "cli/commands/sample_options.h"

#include <cmath>

#include "sample/language/orso_with_model.h"

namespace tessan::cli {

std::string probeWithoutSample(const ProbeOptions& probe, const std::string& sampleFile,
                               bool angleScan) {
    // An angle scan takes the probe and its wavelength to form Q.
    const bool any = (!angleScan && (!probe.probe.empty() || probe.energy || probe.wavelength)) ||
                     probe.noAbsorption;
    if (any && sampleFile.empty())
        return "--probe, --energy, --wavelength and --no-absorption describe how a --sample FILE "
               "is seen; give one";
    return "";
}

bool addSampleGlobals(const std::vector<std::pair<std::string, double>>& sampleGlobals,
                      std::vector<GlobalSetting>* globals, std::string* error) {
    // The whole list is checked before anything is appended, so a refusal leaves `globals` as it
    // was.
    for (const GlobalSetting& g : *globals) {
        if (g.first == "Vmullayers" || g.first == "Vappendlayer" || g.first == "Vmulrep") {
            *error = "--set " + g.first + ": a sample sets the repeated block from its stack";
            return false;
        }
    }
    for (const auto& [name, value] : sampleGlobals) globals->push_back({name, value});
    return true;
}

bool isOrsoFile(const std::string& path) {
    // The size test keeps the subtraction from wrapping on short paths. The match is
    // case-sensitive: "a.ort" passes, "a.ORT" does not.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".ort") == 0;
}

std::vector<std::pair<std::string, double>> writtenHostValues(const fit::HostSide& side) {
    const double toFwhm = side.resolution == fit::Resolution::Sigma ? fit::kFwhmPerSigma : 1.0;
    std::vector<std::pair<std::string, double>> host;
    if (side.qOffset != 0.0) host.emplace_back("qOffset", side.qOffset);
    // NaN marks a width that is not in use. With Sigma a dQ of 0.002 leaves as 0.002 *
    // kFwhmPerSigma; with Fwhm it leaves unchanged.
    if (!std::isnan(side.dQ)) host.emplace_back("dQ", side.dQ * toFwhm);
    if (!std::isnan(side.dQPercent)) host.emplace_back("dQPercent", side.dQPercent * toFwhm);
    return host;
}

std::string orsoWithSample(bool xray, const std::string& title, const std::string& sampleText,
                           const std::vector<double>& q, const std::vector<double>& r,
                           const std::vector<double>& dr, const std::vector<double>& dqFwhm,
                           const std::vector<double>& model) {
    std::vector<sample::OrsoColumn> columns = {sample::orsoQ(q)};
    if (r.empty()) {
        columns.push_back(sample::orsoR(model));
    } else {
        columns.push_back(sample::orsoR(r));
        // ORSO gives the third and fourth columns fixed meanings, so sQz needs an sR before it:
        // with dQ but no dR, ones fill that place.
        if (!dr.empty() || !dqFwhm.empty())
            columns.push_back(sample::orsoRError(dr.empty() ? std::vector<double>(q.size(), 1.0) : dr));
        if (!dqFwhm.empty()) {
            std::vector<double> sigma = dqFwhm;
            for (double& v : sigma) v /= fit::kFwhmPerSigma;
            columns.push_back(sample::orsoQResolution(sigma));
        }
        columns.push_back(sample::orsoModel(model));
    }
    return sample::orsoTextWithModel(title, xray ? "x-ray" : "neutron", sampleText, columns);
}

}  // namespace tessan::cli
