/*
 * Connects the command line's probe options to the sample compiler. loadSample hands back the
 * compiled sample itself, while readSampleCall copies out plain data, so its caller needs no
 * sample library types. Both go through probeSettings first and stop at the first failure with the
 * message in *error.
 */
#include "cli/commands/sample_input.h"

#include <cmath>

namespace tessan::cli {

bool probeSettings(const ProbeOptions& options, sample::ProbeSettings* settings, std::string* error) {
    // The option switches absorption off while the setting switches it on, hence the negation. The
    // names are for the messages.
    return sample::probeSettingsFrom(options.probe, options.energy, options.wavelength,
                                     !options.noAbsorption, {"--probe", "--energy", "--wavelength"},
                                     settings, error);
}

bool loadSample(const std::string& path, const ProbeOptions& probe, sample::CompiledSample* compiled,
                std::ostream& err, std::string* error) {
    sample::ProbeSettings settings;
    if (!probeSettings(probe, &settings, error)) return false;
    if (!sample::compileSampleFile(path, settings, compiled, error)) return false;
    for (const std::string& warning : compiled->stack().warnings) err << "warning: " << warning << '\n';
    return true;
}

bool readSampleCall(const SampleRequest& request, SampleCall* call, std::string* error) {
    sample::ProbeSettings settings;
    if (!probeSettings(request.probe, &settings, error)) return false;
    sample::CompiledSample compiled;
    if (!sample::compileSampleFile(request.path, settings, &compiled, error)) return false;
    call->function = compiled.function();
    call->coefficients = compiled.coefficients();
    call->globals = compiled.globals();
    call->hostSide = sampleHostSide(compiled);
    call->xray = compiled.stack().probe == sample::Probe::Xray;
    call->warnings = compiled.stack().warnings;
    if (request.writeBack) {
        // Nothing has been fitted here, so the start values and their vary ranges are written
        // back.
        std::vector<sample::CompiledSample::Fitted> values;
        for (const fit::ModelParameter& p : compiled.parameters())
            values.push_back({p.value, p.varied, p.lower, p.upper, NAN});
        // The merged values go only into the text; call->hostSide keeps the file's own.
        const fit::HostSide side = mergedHostSide(call->hostSide, request.commandLineSide);
        call->text = compiled.write(values, writtenHostValues(side));
    }
    return true;
}

ModelHostSide sampleHostSide(const sample::CompiledSample& compiled) {
    ModelHostSide side;
    side.qOffset = compiled.hostValue("qOffset");
    side.dQ = compiled.hostValue("dQ");
    side.dQPercent = compiled.hostValue("dQPercent");
    // Without a width there is nothing to interpret, so the kind of resolution stays unset.
    if (side.dQ || side.dQPercent) side.resolution = fit::Resolution::Fwhm;
    return side;
}

}  // namespace tessan::cli
