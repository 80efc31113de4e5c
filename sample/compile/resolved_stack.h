// A described sample resolved for one probe: every name looked up, every medium's
// thickness, roughness and SLDs written as sums of products of named parameters, so that
// new parameter values give new media without resolving anything again.
//
// Units: lengths in Å, SLDs in 1e-6 Å⁻² (imag > 0 absorbs), as the plug-in's layouts
// take them; parameters in the units of sample/language/description.h.
#ifndef TESSAN_SAMPLE_COMPILE_RESOLVED_STACK_H
#define TESSAN_SAMPLE_COMPILE_RESOLVED_STACK_H

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sample/language/description.h"

namespace tessan::sample {

enum class Probe { Neutron, Xray };

struct ProbeSettings {
    Probe probe = Probe::Neutron;
    bool probeChosen = false;         // else an ORSO header's probe, when it names one
    std::optional<double> energyKeV;  // X-rays: the photon energy (0.03 .. 30 keV)
    bool absorption = true;           // neutrons: absorption kept (and the file's key)
    bool useBlock = true;             // a top-level repeated group as the plug-in's block
};

// "the photon energy must be from 0.03 to 30 keV ..." or empty.
std::string probeProblem(const ProbeSettings& settings);

// The settings a front end's probe ("" for the default), energy (keV) and wavelength (Å)
// give: either of the last two means X-rays. One check for every front end, each
// spelling the three names as its users type them ({"--probe", "--energy",
// "--wavelength"}, or {"probe", "energy", "wavelength"}).
struct ProbeNames {
    const char* probe;
    const char* energy;
    const char* wavelength;
};
bool probeSettingsFrom(const std::string& probe, std::optional<double> energy,
                       std::optional<double> wavelength, bool absorption, ProbeNames names,
                       ProbeSettings* settings, std::string* error);
// Reads "neutron" / "xray" (also "x-ray", as ORSO writes it).
bool parseProbe(const std::string& text, Probe* probe, std::string* error);

struct SampleParameter {
    std::string name;  // "Fe.thickness", "SiO2.mass_density", "scale"
    std::string unit;  // "Å", "g/cm³", "" ...
    Value value;       // start, vary range, expression, error, prior
    // Where the description holds it (a Value, or a StackItem's number), or null.
    const void* source = nullptr;
    bool stackItem = false;
};

// coefficient × Π parameters[factors[k]] for k < count.
struct Term {
    double coefficient = 0.0;
    std::array<int, 4> factors{};
    int count = 0;
};
using Form = std::vector<Term>;  // a sum of terms
double evaluateForm(const Form& form, const double* values);

struct Medium {
    std::string item;      // the stack item's name (NAME, NAME_2, a slice "P[3]")
    std::string material;  // what it is made of, for the table
    Form thickness, roughness;  // Å; roughness of the interface on its beam side
    Form sld, isld, msld;       // 1e-6 Å⁻²
};

struct ResolvedStack {
    std::shared_ptr<const Description> description;  // what the parameters point into
    Probe probe = Probe::Neutron;
    double energyKeV = 0.0;  // X-rays
    std::vector<SampleParameter> parameters;
    int scaleIndex = -1, backgroundIndex = -1;
    // Fronting first, backing last. A block, when there is one, appears once: media
    // blockStart .. blockStart + blockLayers - 1, repeated blockRepetitions times.
    std::vector<Medium> media;
    size_t blockStart = 0, blockLayers = 0;
    long blockRepetitions = 0;
    bool absorbing = false;  // some medium has a nonzero isld
    bool magnetic = false;   // some medium has a magnetic SLD
    std::vector<std::string> warnings;

    std::vector<double> startValues() const;  // expressions not yet evaluated
    int indexOf(const std::string& name) const;
    // The media with the block written out.
    std::vector<Medium> writtenOut() const;
};

// Resolves `description` for `settings`; false with a `file:line: ...` message.
bool resolveStack(const Description& description, const ProbeSettings& settings,
                  ResolvedStack* stack, std::string* error);

}  // namespace tessan::sample

#endif
