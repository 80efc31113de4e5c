#include "cli/commands/sample_input.h"

#include "fit/problem/host_side.h"
#include "sample/language/orso_with_model.h"

namespace tessan::cli {

bool loadSample(const std::string& path, const ProbeOptions& probe, sample::CompiledSample* compiled,
                std::ostream& err, std::string* error) {
    sample::ProbeSettings settings;
    if (!probeSettings(probe, &settings, error)) return false;
    if (!sample::compileSampleFile(path, settings, compiled, error)) return false;
    for (const std::string& warning : compiled->stack().warnings) err << "warning: " << warning << '\n';
    return true;
}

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

bool addSampleGlobals(const sample::CompiledSample& compiled, std::vector<GlobalSetting>* globals,
                      std::string* error) {
    for (const GlobalSetting& g : *globals) {
        if (g.first == "Vmullayers" || g.first == "Vappendlayer" || g.first == "Vmulrep") {
            *error = "--set " + g.first + ": a sample sets the repeated block from its stack";
            return false;
        }
    }
    for (const auto& [name, value] : compiled.globals()) globals->push_back({name, value});
    return true;
}

std::string orsoWithSample(const sample::CompiledSample& compiled, const std::string& title,
                           const std::string& sampleText, const std::vector<double>& q,
                           const std::vector<double>& r, const std::vector<double>& dr,
                           const std::vector<double>& dqFwhm, const std::vector<double>& model) {
    std::vector<sample::OrsoColumn> columns = {sample::orsoQ(q)};
    if (r.empty()) {
        columns.push_back(sample::orsoR(model));
    } else {
        columns.push_back(sample::orsoR(r));
        if (!dr.empty() || !dqFwhm.empty())
            columns.push_back(sample::orsoRError(dr.empty() ? std::vector<double>(q.size(), 1.0) : dr));
        if (!dqFwhm.empty()) {
            std::vector<double> sigma = dqFwhm;
            for (double& v : sigma) v /= fit::kFwhmPerSigma;
            columns.push_back(sample::orsoQResolution(sigma));
        }
        columns.push_back(sample::orsoModel(model));
    }
    const bool xray = compiled.stack().probe == sample::Probe::Xray;
    return sample::orsoTextWithModel(title, xray ? "x-ray" : "neutron", sampleText, columns);
}

ModelHostSide sampleHostSide(const sample::CompiledSample& compiled) {
    ModelHostSide side;
    side.qOffset = compiled.hostValue("qOffset");
    side.dQ = compiled.hostValue("dQ");
    side.dQPercent = compiled.hostValue("dQPercent");
    if (side.dQ || side.dQPercent) side.resolution = fit::Resolution::Fwhm;
    return side;
}

bool isOrsoFile(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".ort") == 0;
}

}  // namespace tessan::cli
