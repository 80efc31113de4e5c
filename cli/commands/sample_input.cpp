#include "cli/commands/sample_input.h"

namespace tessan::cli {

bool loadSample(const std::string& path, const ProbeOptions& probe, sample::CompiledSample* compiled,
                std::ostream& err, std::string* error) {
    sample::ProbeSettings settings;
    if (!probeSettings(probe, &settings, error)) return false;
    if (!sample::compileSampleFile(path, settings, compiled, error)) return false;
    for (const std::string& warning : compiled->stack().warnings) err << "warning: " << warning << '\n';
    return true;
}

std::string probeWithoutSample(const ProbeOptions& probe, const std::string& sampleFile) {
    const bool any = !probe.probe.empty() || probe.energy || probe.wavelength || probe.noAbsorption;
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
