// libFuzzer harness for the sample language: the YAML reader (and the .ort header form),
// name resolution for a probe, compilation to a plug-in call, and the writer. The first
// byte chooses the form (.yaml or .ort), the probe and whether a block may be used; the
// rest is the file's text.
//
// Every input must end in a compiled sample or in a refusal with a message. A compiled
// sample's wave must fit its layout, and the sample written back and read again must
// compile to the same wave, bit for bit. Anything else, like any sanitizer report, is a
// finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sample/compile/compiled_sample.h"
#include "sample/language/description_reader.h"
#include "sample/language/description_writer.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    __builtin_trap();
}

using namespace tessan::sample;

// Compiles `text`; false (with a message, or it is a finding) when refused.
bool compileText(const std::string& text, const std::string& source, const ProbeSettings& settings,
                 CompiledSample* compiled) {
    Description d;
    HeaderFacts facts;
    ResolvedStack stack;
    std::string error;
    const bool ok = readDescriptionText(text, source, &d, &facts, &error) &&
                    resolveStack(d, settings, &stack, &error) &&
                    compiled->compile(std::move(stack), &error);
    if (!ok && error.empty()) finding("a refusal without a message");
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ProbeSettings settings;
    if (mode & 2) {
        settings.probe = Probe::Xray;
        settings.energyKeV = 8.048;
    }
    settings.absorption = (mode & 4) == 0;
    settings.useBlock = (mode & 8) == 0;
    CompiledSample compiled;
    if (!compileText(text, (mode & 1) ? "s.ort" : "s.yaml", settings, &compiled)) return 0;

    const int header = compiled.layout() == tessan::CoefficientLayout::Real ? 6 : 8;
    if (compiled.coefficients().size() !=
        static_cast<size_t>(header + 4 * (compiled.layers() + compiled.blockLayers())))
        finding("a wave that does not fit its layout");

    // Written back (every value in place or in the table) and read again: the same wave.
    std::vector<CompiledSample::Fitted> values;
    for (const auto& p : compiled.parameters()) values.push_back({p.value, p.varied, p.lower, p.upper, NAN});
    const std::string written = compiled.write(values, {});
    CompiledSample again;
    if (!compileText(written, "written.yaml", settings, &again))
        finding("a written sample that does not read back:\n" + written);
    const std::vector<double>& a = compiled.coefficients();
    const std::vector<double>& b = again.coefficients();
    if (a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) != 0)
        finding("a written sample that compiles to another wave:\n" + written);
    return 0;
}
