/*
 * Turns a resolved sample stack into fit parameters and the coefficient array of a model function,
 * and writes fitted values back into the description. Compilation fixes the layout, the order of
 * layers and the globals for a repeated block; each later computation evaluates the expressions
 * and then fills the coefficients. Parameter order is shared by the stack, the fit parameters and
 * the value arrays, so an index means the same parameter in each.
 */
#include "sample/compile/compiled_sample.h"

#include <cmath>

#include "sample/language/description_reader.h"
#include "sample/language/description_writer.h"

namespace tessan::sample {

// Works on the object's own members as it goes, so a false return can leave it partly replaced;
// use the sample only after true.
bool CompiledSample::compile(ResolvedStack stack, std::string* error) {
    stack_ = std::move(stack);
    std::vector<std::string> names, expressions;
    parameters_.clear();
    for (const SampleParameter& p : stack_.parameters) {
        names.push_back(p.name);
        expressions.push_back(p.value.expression);
        fit::ModelParameter m;
        m.name = p.name;
        m.unit = p.unit;
        m.value = p.value.value;
        m.varied = p.value.varied;
        m.lower = p.value.lower;
        m.upper = p.value.upper;
        m.derived = !p.value.expression.empty();
        parameters_.push_back(m);
    }
    // Compiled into a local first, so a faulty expression leaves the earlier `expressions_` in
    // place.
    ParameterExpressions compiled;
    if (!compiled.compile(names, expressions, error)) {
        *error = "expression of " + *error;
        return false;
    }
    expressions_ = std::move(compiled);
    // Magnetic wins over absorbing when both flags are set; the layout below must follow the same
    // precedence, since it decides how the function's coefficients are filled.
    function_ = stack_.magnetic ? "Tessan_bmagAll" : stack_.absorbing ? "Tessan_imagAll" : "TessanAll";
    layout_ = stack_.magnetic    ? CoefficientLayout::Magnetic
              : stack_.absorbing ? CoefficientLayout::Absorbing
                                 : CoefficientLayout::Real;
    layerMedia_.clear();
    blockMedia_.clear();
    // The first medium is the fronting and the last the backing, so the loop visits the layers
    // between them. With `blockStart` 2 and `blockLayers` 2 among five layers, 2 and 3 go to the
    // block and 1, 4 and 5 stay ordinary.
    const size_t last = stack_.media.size() - 1;
    for (size_t i = 1; i < last; ++i) {
        const bool inBlock = stack_.blockRepetitions > 0 && i >= stack_.blockStart &&
                             i < stack_.blockStart + stack_.blockLayers;
        (inBlock ? blockMedia_ : layerMedia_).push_back(i);
    }
    layers_ = static_cast<int64_t>(layerMedia_.size());
    globals_.clear();
    if (stack_.blockRepetitions > 0) {
        // Layer indices start at 1, so `blockStart` - 1 is the number of layers ahead of the
        // block: 1 for a block starting at layer 2.
        globals_ = {{"Vmullayers", static_cast<double>(stack_.blockLayers)},
                    {"Vappendlayer", static_cast<double>(stack_.blockStart - 1)},
                    {"Vmulrep", static_cast<double>(stack_.blockRepetitions)}};
    }
    const LayoutDescription& d = layoutDescription(layout_);
    // Four entries per layer, block layers counted once whatever their repetitions. The header
    // size must agree with the 6 or 8 leading entries that `compute` fills.
    coefficients_.assign(static_cast<size_t>(d.header) + 4 * (layerMedia_.size() + blockMedia_.size()), 0.0);
    std::vector<double> start;
    for (const fit::ModelParameter& p : parameters_) start.push_back(p.value);
    compute(start.data(), coefficients_.data());
    std::vector<double> resolved = resolvedValues(start.data());
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (!std::isfinite(resolved[i])) {
            *error = stack_.parameters[i].name + " is not a finite number at the start";
            return false;
        }
        // Replaces the start value of a derived parameter with the result of its expression.
        parameters_[i].value = resolved[i];
    }
    return true;
}

std::vector<double> CompiledSample::resolvedValues(const double* values) const {
    std::vector<double> all(values, values + parameters_.size());
    expressions_.evaluate(all.data());
    return all;
}

// `c` needs room for the header and all layers, as `coefficients_` has. The caller's values are
// copied before expressions are evaluated, so they stay unchanged.
void CompiledSample::compute(const double* values, double* c) const {
    // Small samples keep their values on the stack; expressions overwrite their own entries.
    double local[64];
    std::vector<double> heap;
    double* v = local;
    // 64 parameters still fit the local array; the 65th moves them to the heap.
    if (parameters_.size() > 64) {
        heap.resize(parameters_.size());
        v = heap.data();
    }
    std::copy(values, values + parameters_.size(), v);
    expressions_.evaluate(v);
    const std::vector<Medium>& media = stack_.media;
    const Medium& fronting = media.front();
    const Medium& backing = media.back();
    // Reads `v` after the expressions have run, so forms see derived values too.
    auto f = [v](const Form& form) { return evaluateForm(form, v); };
    const double scale = v[stack_.scaleIndex];
    const double background = v[stack_.backgroundIndex];
    c[0] = static_cast<double>(layers_);
    c[1] = scale;
    size_t at = 0;
    // The second entry of a medium: the real layout's solvent (always 0), the absorbing
    // layout's isld in Å⁻² (without the 1e-6), the magnetic layout's msld.
    auto second = [&](const Medium& m) {
        switch (layout_) {
            case CoefficientLayout::Real: return 0.0;
            case CoefficientLayout::Absorbing: return f(m.isld) * 1e-6;
            case CoefficientLayout::Magnetic: return f(m.msld);
        }
        return 0.0;
    };
    if (layout_ == CoefficientLayout::Real) {
        c[2] = f(fronting.sld);
        c[3] = f(backing.sld);
        c[4] = background;
        c[5] = f(backing.roughness);
        at = 6;
    } else {
        c[2] = f(fronting.sld);
        c[3] = second(fronting);
        c[4] = f(backing.sld);
        c[5] = second(backing);
        c[6] = background;
        c[7] = f(backing.roughness);
        at = 8;
    }
    // Advances `at` by four per layer, so the order of these writes is the order of the
    // coefficients.
    auto layer = [&](const Medium& m) {
        c[at++] = f(m.thickness);
        c[at++] = f(m.sld);
        c[at++] = second(m);
        c[at++] = f(m.roughness);
    };
    // Ordinary layers come first and block layers last, even when the block sits in the middle: 1,
    // 4, 5, then 2, 3 in the example above. `Vappendlayer` carries the block's position.
    for (size_t i : layerMedia_) layer(media[i]);
    for (size_t i : blockMedia_) layer(media[i]);
}

std::optional<double> CompiledSample::hostValue(const std::string& name) const {
    const auto& table = stack_.description->parameterTable;
    auto found = table.find(name);
    // A missing name and one given by an expression both yield no value, so a result is a plain
    // number from the table.
    if (found == table.end() || !found->second.expression.empty()) return std::nullopt;
    return found->second.value;
}

std::string CompiledSample::write(const std::vector<Fitted>& fitted,
                                  const std::vector<std::pair<std::string, double>>& host) const {
    DescriptionEdits edits;
    // Matches by index and stops at the shorter list; parameters beyond `fitted` get no edit.
    for (size_t i = 0; i < stack_.parameters.size() && i < fitted.size(); ++i) {
        const SampleParameter& p = stack_.parameters[i];
        Value v = p.value;
        // A parameter with an expression keeps its `Value` as described, so a fitted number does
        // not replace the formula.
        if (v.expression.empty()) {
            v.given = true;
            v.value = fitted[i].value;
            v.varied = fitted[i].varied;
            v.lower = fitted[i].lower;
            v.upper = fitted[i].upper;
            // A sigma that is not finite clears any error already in the description, so an old
            // uncertainty does not stand beside a new value.
            if (std::isfinite(fitted[i].sigma)) v.error = fitted[i].sigma;
            else v.error.reset();
        }
        // Edits are keyed by the address of the source value. A number written directly in the
        // stack is edited there, and gets a table entry as well if it varies or has an error; a
        // parameter without a source goes to the table.
        if (p.source != nullptr && !p.stackItem) {
            edits.values[static_cast<const Value*>(p.source)] = v;
            continue;
        }
        if (p.stackItem) {
            edits.stackNumbers[static_cast<const StackItem*>(p.source)] = v.value;
            if (!v.varied && !v.error) continue;  // the number in the stack says it all
        }
        edits.table.emplace_back(p.name, v);
    }
    for (const auto& [name, value] : host) {
        Value v;
        v.given = true;
        v.value = value;
        edits.table.emplace_back(name, v);
    }
    return writeDescription(*stack_.description, edits);
}

namespace {

bool compileRead(const Description& description, const HeaderFacts& facts, ProbeSettings settings,
                 CompiledSample* sample, std::string* error) {
    // The probe in the file's header applies when the caller chose none. If it cannot be parsed,
    // the settings keep their probe and no error is reported.
    if (!settings.probeChosen && !facts.probe.empty()) {
        Probe probe;
        std::string ignored;
        if (parseProbe(facts.probe, &probe, &ignored)) settings.probe = probe;
    }
    ResolvedStack stack;
    // A stack that cannot be resolved returns before `sample` is touched.
    if (!resolveStack(description, settings, &stack, error)) return false;
    return sample->compile(std::move(stack), error);
}

}  // namespace

bool compileSampleFile(const std::string& path, ProbeSettings settings, CompiledSample* sample,
                       std::string* error) {
    Description description;
    HeaderFacts facts;
    if (!readDescriptionFile(path, &description, &facts, error)) return false;
    return compileRead(description, facts, settings, sample, error);
}

bool compileSampleText(const std::string& text, const std::string& source, ProbeSettings settings,
                       CompiledSample* sample, std::string* error) {
    Description description;
    HeaderFacts facts;
    if (!readDescriptionText(text, source, &description, &facts, error)) return false;
    return compileRead(description, facts, settings, sample, error);
}

}  // namespace tessan::sample
