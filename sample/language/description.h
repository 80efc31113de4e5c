// What a sample file says, before any name is resolved: the stack string parsed into its
// tree, and the layers, materials, composits and sub-stacks it defines, every value with
// its line for messages. Values are held in one unit per kind of quantity, whatever unit
// the file wrote them in (the file's units are applied while reading):
//
//     lengths           Å
//     mass density      g/cm³
//     number density    formula units per nm³
//     SLD (real, imag)  1e-6 Å⁻²; imag > 0 absorbs
//     magnetic moment   Bohr magnetons per formula unit
//     fractions         pure numbers
//
// Expressions are written in these units too, whatever the file's length unit is.
#ifndef TESSAN_SAMPLE_LANGUAGE_DESCRIPTION_H
#define TESSAN_SAMPLE_LANGUAGE_DESCRIPTION_H

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sample/language/stack_string.h"

namespace tessan::sample {

// A number, or an expression of other parameters, with what fitting adds to it.
struct Value {
    bool given = false;      // written in the file (else a default applies)
    double value = 0.0;      // in the units above; unused for an expression
    std::string expression;  // non-empty: the value is this expression of other parameters
    bool varied = false;
    double lower = 0.0, upper = 0.0;  // the `vary` range, same units
    std::optional<double> error;      // a standard deviation, same units
    std::optional<double> priorMean, priorSd;  // a Gaussian prior, same units
    int line = 0;
};

struct Material {
    std::string name;
    std::string formula;   // empty for a material given by its SLD alone
    Value sld, isld;       // given SLD (real, and absorption), 1e-6 Å⁻²
    Value massDensity;     // g/cm³
    Value numberDensity;   // per nm³
    double relativeDensity = 1.0;
    Value magneticMoment;  // μB per formula unit
    int line = 0;
};

// A mixture: SLD = Σ fraction × SLD of the component.
struct Component {
    std::string name;  // a material (or, in a layer, a composit)
    Value fraction;
};
struct Composit {
    std::string name;
    std::vector<Component> composition;
    int line = 0;
};

struct Layer {
    std::string name;
    Value thickness, roughness;
    std::string materialName;               // a material, composit or formula by name
    std::optional<Material> inlineMaterial;  // or a material written in the layer
    std::vector<Component> composition;      // or a mixture written in the layer
    int line = 0;
};

struct SubStack {
    std::string name;
    long repetitions = 1;
    int line = 0;
    // Either a stack string, or a sequence of layers (each a name or a layer).
    std::vector<StackItem> stack;
    std::vector<Layer> sequence;  // a name-only entry has an empty Layer with materialName
    // A profile by function: the block cut into equal slices mixing two materials.
    bool isFunction = false;
    std::string material1, material2, function;
    Value thickness, roughness;
    double sliceResolution = 10.0;  // Å
    int functionLine = 0;
    // A modified copy of another sub-stack; resolved by the reader.
    std::string like;
};

struct Description {
    std::string source;  // the file's name, for messages
    std::vector<StackItem> stack;
    int stackLine = 0;
    std::map<std::string, Layer> layers;
    std::map<std::string, Material> materials;
    std::map<std::string, Composit> composits;
    std::map<std::string, SubStack> subStacks;
    double globalRoughness = 3.0;  // Å, the default of every interface not given one
    Value scale, background;       // film-wide; defaults 1 and 0
    bool absorption = true;        // neutron absorption included
    // Tessan's table of parameter values by name (`parameters:`), which wins over the
    // values written in place: where a saved sample keeps what has no place of its own
    // (a stack item's roughness, a default density, the host's qOffset, dQ, dQPercent).
    std::map<std::string, Value> parameterTable;
    std::string origin, reference;
    // Top-level entries of other programs (and ORSO's schema, deuteration), as YAML text,
    // kept so that a written sample carries them on.
    std::vector<std::pair<std::string, std::string>> otherEntries;
    std::vector<std::string> warnings;  // "file:line: ..." for what was read but is doubtful
};

}  // namespace tessan::sample

#endif
