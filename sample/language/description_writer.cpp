/*
 * Builds the whole text in one YAML emitter: writeDescription opens the root map, walks the
 * description section by section and hands its entries to a Writer, which appends nested nodes to
 * the same emitter. Edits are looked up by the address of the Value or StackItem being written, so
 * the description passed in must be the very object the edits were keyed on, not a copy. A map or
 * sequence that is opened must also be closed, and a key needs exactly one value after it, or the
 * emitter stops accepting output. Empty sections are left out, while `stack` and `globals` are
 * written in every case.
 */
#include "sample/language/description_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "fit/problem/number_text.h"
#include "sample/language/units.h"

namespace tessan::sample {

namespace {

// The shortest text that reads back to the same double: 7.6 stays 7.6.
std::string exact(double v) { return fit::numberText(v); }

// The entries of one kind in the order the file wrote them (by line); those no file
// wrote (line 0) go first, by name.
template <class Entry>
std::vector<const std::pair<const std::string, Entry>*> inFileOrder(const std::map<std::string, Entry>& entries) {
    // Collects pointers into the map rather than copies: a copied entry would hold its Values at
    // new addresses, and the edits for them would no longer be found.
    std::vector<const std::pair<const std::string, Entry>*> order;
    for (const auto& entry : entries) order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->second.line < b->second.line; });
    return order;
}

// Keeps no state but the reference to the edits, which must outlive it. Its methods append to the
// emitter they are given, so the order of calls is the order in the file.
class Writer {
public:
    Writer(const DescriptionEdits& edits) : edits_(edits) {}

    // Writes the node only; the key must already be out. An edit replaces the Value as a whole, so
    // its expression, bounds, error and prior count too, and whatever the edit leaves unset
    // disappears from the file.
    void value(YAML::Emitter& out, const Value& original, Quantity q) const {
        auto edited = edits_.values.find(&original);
        const Value& v = edited != edits_.values.end() ? edited->second : original;
        // An expression stands alone: number, unit, bounds, error and prior are all skipped. The
        // double quotes keep characters that mean something to YAML inside one string.
        if (!v.expression.empty()) {
            out << YAML::DoubleQuoted << v.expression;
            return;
        }
        // The number goes in as text, so its digits are those of exact() and not of the emitter's
        // own precision. A fraction of 0.25 varied between 0 and 1 gives `{magnitude: 0.25, vary:
        // [0, 1]}`.
        out << YAML::Flow << YAML::BeginMap << YAML::Key << "magnitude" << YAML::Value << exact(v.value);
        // Nothing is converted here: the value must already be in the canonical unit of its
        // quantity. Fractions carry no unit.
        if (q != Quantity::Fraction) out << YAML::Key << "unit" << YAML::Value << std::string(canonicalUnit(q));
        if (v.varied)
            out << YAML::Key << "vary" << YAML::Value << YAML::Flow << YAML::BeginSeq << exact(v.lower)
                << exact(v.upper) << YAML::EndSeq;
        if (v.error)
            out << YAML::Key << "error" << YAML::Value << YAML::Flow << YAML::BeginMap << YAML::Key
                << "error_value" << YAML::Value << exact(*v.error) << YAML::Key << "value_is"
                << YAML::Value << "sigma" << YAML::EndMap;
        // A prior needs both mean and deviation; one without the other is not written.
        if (v.priorMean && v.priorSd)
            out << YAML::Key << "prior" << YAML::Value << YAML::Flow << YAML::BeginMap << YAML::Key
                << "normal" << YAML::Value << YAML::Flow << YAML::BeginSeq << exact(*v.priorMean)
                << exact(*v.priorSd) << YAML::EndSeq << YAML::EndMap;
        out << YAML::EndMap;
    }

    // A value's key, when the value is given or edited.
    void entry(YAML::Emitter& out, const char* key, const Value& v, Quantity q) const {
        // A value that was neither given nor edited stays out, so a default is not turned into an
        // explicit setting. The address is tested, so `v` must be the description's own Value.
        if (!v.given && !edits_.values.count(&v)) return;
        out << YAML::Key << key << YAML::Value;
        value(out, v, q);
    }

    // The edited number wins even over an item that had no thickness. NAN tells stackText to write
    // the name alone.
    std::string stack(const std::vector<StackItem>& items) const {
        return stackText(items, [this](const StackItem& item) {
            auto edited = edits_.stackNumbers.find(&item);
            if (edited != edits_.stackNumbers.end()) return edited->second;
            return item.hasThickness ? item.thickness : NAN;
        });
    }

    void material(YAML::Emitter& out, const Material& m) const {
        out << YAML::BeginMap;
        if (!m.formula.empty()) out << YAML::Key << "formula" << YAML::Value << m.formula;
        entry(out, "sld", m.sld, Quantity::Sld);
        entry(out, "isld", m.isld, Quantity::Sld);
        entry(out, "mass_density", m.massDensity, Quantity::MassDensity);
        entry(out, "number_density", m.numberDensity, Quantity::NumberDensity);
        if (m.relativeDensity != 1.0) out << YAML::Key << "relative_density" << YAML::Value << exact(m.relativeDensity);
        entry(out, "magnetic_moment", m.magneticMoment, Quantity::MagneticMoment);
        out << YAML::EndMap;
    }

    // Adds a key to a map the caller has already opened and closes only its own inner map, unlike
    // material() and layer(), which write a complete map.
    void composition(YAML::Emitter& out, const std::vector<Component>& parts) const {
        out << YAML::Key << "composition" << YAML::Value << YAML::BeginMap;
        for (const Component& c : parts) {
            out << YAML::Key << c.name << YAML::Value;
            value(out, c.fraction, Quantity::Fraction);
        }
        out << YAML::EndMap;
    }

    void layer(YAML::Emitter& out, const Layer& l) const {
        out << YAML::BeginMap;
        // The order decides which form is written when several are filled: an inline material
        // comes before a composition, and a composition before a material name.
        if (l.inlineMaterial) {
            out << YAML::Key << "material" << YAML::Value;
            material(out, *l.inlineMaterial);
        } else if (!l.composition.empty()) {
            composition(out, l.composition);
        } else {
            out << YAML::Key << "material" << YAML::Value << l.materialName;
        }
        entry(out, "thickness", l.thickness, Quantity::Length);
        entry(out, "roughness", l.roughness, Quantity::Length);
        out << YAML::EndMap;
    }

    // Writes one of three forms, tested in this order: a function between two materials, a stack
    // string, or a sequence of layers.
    void subStack(YAML::Emitter& out, const SubStack& s) const {
        out << YAML::BeginMap;
        if (s.repetitions != 1) out << YAML::Key << "repetitions" << YAML::Value << s.repetitions;
        if (s.isFunction) {
            out << YAML::Key << "sub_stack_class" << YAML::Value << "FunctionTwoElements";
            out << YAML::Key << "material1" << YAML::Value << s.material1;
            out << YAML::Key << "material2" << YAML::Value << s.material2;
            out << YAML::Key << "function" << YAML::Value << YAML::DoubleQuoted << s.function;
            entry(out, "thickness", s.thickness, Quantity::Length);
            entry(out, "roughness", s.roughness, Quantity::Length);
            // The slice resolution is a bare double and not a Value, so no edit can reach it and
            // the unit is fixed here.
            out << YAML::Key << "slice_resolution" << YAML::Value << YAML::Flow << YAML::BeginMap
                << YAML::Key << "magnitude" << YAML::Value << exact(s.sliceResolution) << YAML::Key
                << "unit" << YAML::Value << "angstrom" << YAML::EndMap;
        } else if (!s.stack.empty()) {
            out << YAML::Key << "stack" << YAML::Value << stack(s.stack);
        } else {
            out << YAML::Key << "sequence" << YAML::Value << YAML::BeginSeq;
            for (const Layer& l : s.sequence) {
                if (l.name.empty()) out << l.materialName;
                else layer(out, l);
            }
            out << YAML::EndSeq;
        }
        out << YAML::EndMap;
    }

private:
    const DescriptionEdits& edits_;
};

}  // namespace

std::string writeDescription(const Description& d, const DescriptionEdits& edits) {
    Writer w(edits);
    YAML::Emitter out;
    out << YAML::BeginMap;
    out << YAML::Key << "stack" << YAML::Value << w.stack(d.stack);
    if (!d.layers.empty()) {
        out << YAML::Key << "layers" << YAML::Value << YAML::BeginMap;
        for (const auto* entry : inFileOrder(d.layers)) {
            // The binding must stay a reference, since the edits are keyed on addresses inside
            // this entry.
            const auto& [name, l] = *entry;
            out << YAML::Key << name << YAML::Value;
            w.layer(out, l);
        }
        out << YAML::EndMap;
    }
    if (!d.materials.empty()) {
        out << YAML::Key << "materials" << YAML::Value << YAML::BeginMap;
        for (const auto* entry : inFileOrder(d.materials)) {
            const auto& [name, m] = *entry;
            out << YAML::Key << name << YAML::Value;
            w.material(out, m);
        }
        out << YAML::EndMap;
    }
    if (!d.composits.empty()) {
        out << YAML::Key << "composits" << YAML::Value << YAML::BeginMap;
        for (const auto* entry : inFileOrder(d.composits)) {
            const auto& [name, c] = *entry;
            // composition() needs an open map around its key, so one is opened here for each
            // entry.
            out << YAML::Key << name << YAML::Value << YAML::BeginMap;
            w.composition(out, c.composition);
            out << YAML::EndMap;
        }
        out << YAML::EndMap;
    }
    if (!d.subStacks.empty()) {
        out << YAML::Key << "sub_stacks" << YAML::Value << YAML::BeginMap;
        for (const auto* entry : inFileOrder(d.subStacks)) {
            const auto& [name, s] = *entry;
            out << YAML::Key << name << YAML::Value;
            w.subStack(out, s);
        }
        out << YAML::EndMap;
    }
    // The stack string holds bare numbers, so `length_unit` has to state that they are in Å.
    out << YAML::Key << "globals" << YAML::Value << YAML::BeginMap << YAML::Key << "length_unit"
        << YAML::Value << "angstrom" << YAML::Key << "roughness" << YAML::Value << YAML::Flow
        << YAML::BeginMap << YAML::Key << "magnitude" << YAML::Value << exact(d.globalRoughness)
        << YAML::Key << "unit" << YAML::Value << "angstrom" << YAML::EndMap << YAML::EndMap;
    w.entry(out, "scale", d.scale, Quantity::Fraction);
    w.entry(out, "background", d.background, Quantity::Fraction);
    if (!d.absorption) out << YAML::Key << "absorption" << YAML::Value << "false";
    if (!edits.table.empty()) {
        out << YAML::Key << "parameters" << YAML::Value << YAML::BeginMap;
        // The vector's order is kept, and the unit of each entry follows from its name.
        for (const auto& [name, v] : edits.table) {
            out << YAML::Key << name << YAML::Value;
            w.value(out, v, quantityOfParameter(name));
        }
        out << YAML::EndMap;
    }
    // The stored text is itself YAML. Loading it first makes `[1, 2]` come out as a sequence and
    // not as a quoted string; malformed text makes Load throw.
    for (const auto& [key, text] : d.otherEntries) out << YAML::Key << key << YAML::Value << YAML::Load(text);
    if (!d.origin.empty()) out << YAML::Key << "origin" << YAML::Value << d.origin;
    if (!d.reference.empty()) out << YAML::Key << "reference" << YAML::Value << d.reference;
    out << YAML::EndMap;
    return std::string(out.c_str()) + "\n";
}

}  // namespace tessan::sample
