/*
 * Turns a parsed description and the probe settings into a flat list of media over one table of
 * parameters. Each thickness, roughness and SLD becomes a form, a sum of terms that multiply a
 * fixed coefficient by parameters, so new values need only evaluateForm and no new walk.
 * resolveStack keeps a copy of the description and lets a Resolver walk its stack in order,
 * expanding groups and sub-stacks and resolving materials by name; parameters enter the table when
 * first met. An error during the walk travels as a Failure to resolveStack, which turns it into a
 * message and leaves the caller's stack as it was.
 */
#include "sample/compile/resolved_stack.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include <muParser.h>

#include "fit/problem/count_limits.h"
#include "sample/materials/material_sld.h"

namespace tessan::sample {

namespace {

constexpr const char* kLengthUnit = "Å";
constexpr const char* kSldUnit = "1e-6 Å⁻²";

// Thrown by Resolver::fail from any depth of the walk and caught in resolveStack, so the functions
// between need no error returns.
struct Failure {
    std::string message;
};

// The SLD forms of a material (1e-6 Å⁻²).
struct MaterialForms {
    // An empty form evaluates to 0. run() takes a non-empty isld or msld as the sign of an
    // absorbing or magnetic sample, so a contribution that is zero must leave no term behind.
    Form sld, isld, msld;
};

Form scaled(const Form& form, double factor) {
    Form out = form;
    for (Term& t : out) t.coefficient *= factor;
    return out;
}
void add(Form* sum, const Form& part) { sum->insert(sum->end(), part.begin(), part.end()); }
Form single(int parameter, double coefficient = 1.0) {
    Term t;
    t.coefficient = coefficient;
    t.factors[0] = parameter;
    t.count = 1;
    return {t};
}
// Holds the state of a single walk. The use counts and the name index are never reset, so run()
// works once per object: a second run would call the first Fe "Fe_2".
class Resolver {
public:
    Resolver(const Description& d, const ProbeSettings& s, ResolvedStack* out)
        : d_(d), s_(s), out_(out) {}

    void run() {
        out_->probe = s_.probe;
        out_->energyKeV = s_.energyKeV.value_or(0.0);
        Value scale = d_.scale;
        if (!scale.given) scale.value = 1.0;
        // The source is the description's own Value and not the local copy, whose address would be
        // dead after run().
        out_->scaleIndex = parameter("scale", "", scale, &d_.scale);
        out_->backgroundIndex = parameter("background", "", d_.background, &d_.background);
        const std::vector<StackItem>& items = d_.stack;
        if (items.size() < 2) fail(d_.stackLine, "a stack needs a fronting and a backing medium");
        if (!isSingleMedium(items.front()) || !isSingleMedium(items.back()))
            fail(d_.stackLine, "the fronting and the backing medium (first and last item) must be "
                               "single media, not groups");
        countMedia(items, 1.0, 0);
        // At most one group becomes the repeated block, the first that qualifies; later ones are
        // written out. Starting at true when blocks are not wanted writes them all out.
        bool blockTaken = !s_.useBlock;
        for (size_t i = 0; i < items.size(); ++i) {
            const StackItem& item = items[i];
            const Role role = i == 0 ? Role::Fronting : i + 1 == items.size() ? Role::Backing : Role::Layer;
            long repetitions = 0;
            std::vector<Medium> one;
            // groupOf must stay first in this condition. It fills `one` and `repetitions`, which
            // the next branch needs when a later test fails; for a single medium it returns false
            // and leaves `one` empty.
            if (groupOf(item, &one, &repetitions) && repetitions >= 2 && !blockTaken && !magneticSample()) {
                blockTaken = true;
                // The block's media are stored once. For air, (A B) repeated 10 times, Si, the
                // media are air, A, B, Si with blockStart 1, blockLayers 2 and blockRepetitions
                // 10.
                out_->blockStart = out_->media.size();
                out_->blockLayers = one.size();
                out_->blockRepetitions = repetitions;
                append(one, 1);
            } else if (!one.empty() || item.isGroup || isSubStack(item.name)) {
                append(one, repetitions);
            } else {
                medium(item, role, &out_->media);
            }
        }
        // Checked after the walk, because index_ holds every parameter of the sample only then.
        // The three names excepted are the host's and never enter index_.
        for (const auto& [name, value] : d_.parameterTable) {
            if (!index_.count(name) && name != "qOffset" && name != "dQ" && name != "dQPercent")
                out_->warnings.push_back(d_.source + ":" + std::to_string(value.line) + ": parameters: " +
                                         name + " is no parameter of this sample and is ignored");
        }
        for (const Medium& m : out_->media) {
            if (!m.isld.empty()) out_->absorbing = true;
            if (!m.msld.empty()) out_->magnetic = true;
        }
        if (out_->magnetic && out_->absorbing) {
            // Measured at the start values before the forms are cleared. SLDs are held in 1e-6
            // Å⁻², hence the factor in the message.
            double largest = 0.0;
            std::vector<double> start = out_->startValues();
            for (Medium& m : out_->media) {
                largest = std::max(largest, std::fabs(evaluateForm(m.isld, start.data())));
                m.isld.clear();
            }
            out_->absorbing = false;
            char size[32];
            std::snprintf(size, sizeof size, "%.3g", largest * 1e-6);
            out_->warnings.push_back(d_.source + ": a magnetic sample is computed without absorption "
                                     "(the polarised function has none); the largest absorption "
                                     "dropped is " + std::string(size) + " Å⁻²");
        }
    }

private:
    enum class Role { Fronting, Layer, Backing };

    [[noreturn]] void fail(int line, const std::string& what) const {
        throw Failure{d_.source + ":" + std::to_string(line) + ": " + what};
    }

    bool isSubStack(const std::string& name) const {
        // A composit, material or layer of the same name hides a sub-stack, in line with the
        // lookup in medium().
        return !d_.composits.count(name) && !d_.materials.count(name) && !d_.layers.count(name) &&
               d_.subStacks.count(name);
    }
    bool isSingleMedium(const StackItem& item) const { return !item.isGroup && !isSubStack(item.name); }

    // The sample is magnetic when any material it defines has a moment (neutrons only);
    // the polarised function writes blocks out.
    bool magneticSample() const {
        // With X-rays a moment has no effect, so it does not keep a group from becoming the block.
        if (s_.probe != Probe::Neutron) return false;
        for (const auto& [name, m] : d_.materials)
            if (m.magneticMoment.given) return true;
        for (const auto& [name, l] : d_.layers)
            if (l.inlineMaterial && l.inlineMaterial->magneticMoment.given) return true;
        return false;
    }

    // Refuses a stack whose written-out media would exceed the range, before any is made.
    double countMedia(const std::vector<StackItem>& items, double copies, int depth) {
        // The depth limit ends the recursion when sub-stacks refer to each other in a circle, and
        // it does so before flatten() or subStackMedia() walk them.
        if (depth > kMaxStackDepth) fail(d_.stackLine, "sub-stacks refer to each other in a cycle, or nest more than 32 deep");
        double total = 0.0;
        for (const StackItem& item : items) {
            if (item.isGroup) {
                // The multiplier goes down with the recursion, so the result already includes it.
                // Two media repeated 1000 times inside a group repeated 1000 times count as
                // 2,000,000; doubles keep such products from overflowing before the limit is
                // tested.
                total += countMedia(item.items, copies * item.repetitions, depth + 1);
            } else if (isSubStack(item.name)) {
                const SubStack& s = d_.subStacks.at(item.name);
                // One copy is counted here and multiplied below. The slice count follows the same
                // rounding as profile(), and the two must change together.
                double inner = s.isFunction ? std::max(1.0, std::round(s.thickness.value / s.sliceResolution))
                               : !s.stack.empty() ? countMedia(s.stack, 1.0, depth + 1)
                                                  : static_cast<double>(s.sequence.size());
                total += copies * s.repetitions * inner;
            } else {
                total += copies;
            }
            if (total > static_cast<double>(fit::kStackMediaRange.highest))
                fail(d_.stackLine, "the stack written out has more than " +
                                       std::to_string(fit::kStackMediaRange.highest) +
                                       " media; the repetition counts multiply");
        }
        return total;
    }

    // `source` is where the value is written in the description (a Value, or with
    // `stackItem` the StackItem whose number it is), so that a writer can put a new value
    // back in its place; a value taken from the file's parameter table, or a second use of
    // one place, has none.
    int parameter(const std::string& name, const std::string& unit, const Value& value,
                  const void* source = nullptr, bool stackItem = false) {
        // The name is the identity of a parameter: the first call fixes its value and unit, and
        // later calls return the same index. A material used in ten layers therefore has one
        // density to fit.
        auto found = index_.find(name);
        if (found != index_.end()) return found->second;
        const int index = static_cast<int>(out_->parameters.size());
        SampleParameter p{name, unit, value};
        if (auto listed = d_.parameterTable.find(name); listed != d_.parameterTable.end()) {
            p.value = listed->second;
        } else if (source != nullptr && claimed_.insert(source).second) {
            p.source = source;
            p.stackItem = stackItem;
        }
        out_->parameters.push_back(std::move(p));
        index_[name] = index;
        return index;
    }

    // NAME, then NAME_2, NAME_3, ... for later uses, in stack order.
    std::string itemName(const std::string& name) {
        // Every call counts as a use, so this must be called once per medium; a second call for
        // the same medium would give it another name.
        const int use = ++uses_[name];
        return use == 1 ? name : name + "_" + std::to_string(use);
    }

    void append(const std::vector<Medium>& copy, long repetitions) {
        for (long r = 0; r < repetitions; ++r) out_->media.insert(out_->media.end(), copy.begin(), copy.end());
    }

    // A group (parentheses or a sub-stack by name): one copy's media and the count.
    bool groupOf(const StackItem& item, std::vector<Medium>* one, long* repetitions) {
        if (item.isGroup) {
            *repetitions = item.repetitions;
            // One copy is resolved and then repeated, so all copies share their parameters: (Fe
            // Si) repeated 10 times has one Fe.thickness, whereas Fe written ten times in the
            // stack has ten.
            for (const StackItem& inner : item.items) flatten(inner, one, 1);
            return true;
        }
        if (!isSubStack(item.name)) return false;
        const SubStack& s = d_.subStacks.at(item.name);
        *repetitions = s.repetitions;
        subStackMedia(s, item, one, 1);
        return true;
    }

    void flatten(const StackItem& item, std::vector<Medium>* out, int depth) {
        if (depth > kMaxStackDepth) fail(d_.stackLine, "sub-stacks refer to each other in a cycle, or nest more than 32 deep");
        if (item.isGroup) {
            // Nested groups are written out in full, since the result can hold only one block.
            // Building one copy first keeps the names and parameters the same in each repetition.
            std::vector<Medium> one;
            for (const StackItem& inner : item.items) flatten(inner, &one, depth + 1);
            for (long r = 0; r < item.repetitions; ++r) out->insert(out->end(), one.begin(), one.end());
        } else if (isSubStack(item.name)) {
            const SubStack& s = d_.subStacks.at(item.name);
            std::vector<Medium> one;
            subStackMedia(s, item, &one, depth + 1);
            for (long r = 0; r < s.repetitions; ++r) out->insert(out->end(), one.begin(), one.end());
        } else {
            medium(item, Role::Layer, out);
        }
    }

    void subStackMedia(const SubStack& s, const StackItem& item, std::vector<Medium>* out, int depth) {
        // active_ holds the sub-stacks now being expanded. The name is removed at the end, so a
        // sub-stack may appear several times side by side but not inside itself.
        if (!active_.insert(s.name).second) fail(s.line, "sub_stack " + s.name + " contains itself");
        if (s.isFunction) {
            profile(s, item, out);
        } else if (!s.stack.empty()) {
            for (const StackItem& inner : s.stack) flatten(inner, out, depth + 1);
        } else {
            for (const Layer& l : s.sequence) {
                if (l.name.empty()) {
                    // An entry without a name refers to something defined elsewhere. Going through
                    // flatten() lets it be a sub-stack as well as a single medium.
                    StackItem ref;
                    ref.name = l.materialName;
                    flatten(ref, out, depth + 1);
                } else {
                    out->push_back(layerMedium(l, itemName(l.name), nullptr, Role::Layer, true));
                }
            }
        }
        active_.erase(s.name);
    }

    // A profile by function: N equal slices mixing material1 (f = 0) and material2 (f = 1).
    void profile(const SubStack& s, const StackItem& item, std::vector<Medium>* out) {
        const std::string name = itemName(item.name);
        // The number of slices is settled here, before any expression is evaluated, so the
        // thickness has to be known as a number.
        if (!s.thickness.expression.empty())
            fail(s.line, s.name + ": a profile's thickness must be a number (it sets the slices)");
        const int thickness = parameter(name + ".thickness", kLengthUnit, s.thickness, &s.thickness);
        Value r = s.roughness;
        if (!r.given) r.value = d_.globalRoughness;
        const int roughness = parameter(name + ".roughness", kLengthUnit, r, &s.roughness);
        // A thickness of 100 Å at a resolution of 2 Å gives 50 slices. The count stays fixed
        // afterwards: when a fit changes the thickness parameter, the slices stretch and none are
        // added.
        const long slices = std::max(1L, std::lround(s.thickness.value / s.sliceResolution));
        const MaterialForms a = materialByName(s.material1, s.line);
        const MaterialForms b = materialByName(s.material2, s.line);
        double x = 0.0;
        mu::Parser f;
        try {
            f.DefineConst("pi", 3.14159265358979323846);
            // Bound by address, so the loop only has to assign x and call Eval again.
            f.DefineVar("x", &x);
            f.SetExpr(s.function);
            // muParser parses at the first evaluation, so this call brings syntax errors out while
            // they can still be reported with the function's line.
            f.Eval();
        } catch (const mu::Parser::exception_type& e) {
            fail(s.functionLine, s.name + ".function \"" + s.function + "\": " + e.GetMsg());
        }
        for (long i = 0; i < slices; ++i) {
            // Sampled at the middle of each slice: four slices take x = 0.125, 0.375, 0.625 and
            // 0.875.
            x = (static_cast<double>(i) + 0.5) / static_cast<double>(slices);
            double share = f.Eval();
            if (!std::isfinite(share))
                fail(s.functionLine, s.name + ".function is not finite at x = " + std::to_string(x));
            // Values outside 0 to 1 are cut to pure material1 or pure material2, so neither share
            // can be negative.
            share = std::min(1.0, std::max(0.0, share));
            Medium m;
            m.item = name + "[" + std::to_string(i + 1) + "]";
            m.material = s.material1 + "/" + s.material2;
            m.thickness = single(thickness, 1.0 / static_cast<double>(slices));
            // The first slice carries the sub-stack's own roughness. Each later one gets half a
            // slice thickness, 1 Å for slices of 2 Å, tied to the thickness parameter so that it
            // scales with the slices.
            m.roughness = i == 0 ? single(roughness) : single(thickness, 0.5 / static_cast<double>(slices));
            // A share of 0.25 adds 0.75 of material1's terms and 0.25 of material2's. The shares
            // are fixed numbers, while the densities behind the terms stay parameters.
            mix(&m, a, 1.0 - share);
            mix(&m, b, share);
            out->push_back(std::move(m));
        }
    }
    static void mix(Medium* m, const MaterialForms& forms, double share) {
        // Terms with a coefficient of 0 would still make isld or msld non-empty, and run() would
        // take the sample as absorbing or magnetic.
        if (share == 0.0) return;
        add(&m->sld, scaled(forms.sld, share));
        add(&m->isld, scaled(forms.isld, share));
        add(&m->msld, scaled(forms.msld, share));
    }

    // A single medium named in a stack: a composit, a material, a layer, a formula or a
    // special name, in that order.
    void medium(const StackItem& item, Role role, std::vector<Medium>* out) {
        const std::string name = itemName(item.name);
        Layer layer;
        const Layer* defined = nullptr;
        if (!d_.composits.count(item.name) && !d_.materials.count(item.name) && d_.layers.count(item.name))
            defined = &d_.layers.at(item.name);
        // A bare name gets a made-up layer that holds only the material. Its address must not be
        // kept as a source, which is what passing `described` as false ensures.
        if (defined == nullptr) {
            layer.materialName = item.name;
            layer.line = d_.stackLine;
        }
        out->push_back(layerMedium(defined ? *defined : layer, name, &item, role, defined != nullptr));
    }

    // `described`: `l` is the description's own (else made up for a bare name).
    Medium layerMedium(const Layer& l, const std::string& name, const StackItem* item, Role role,
                       bool described) {
        Medium m;
        m.item = name;
        MaterialForms forms;
        if (l.inlineMaterial) {
            // An inline material takes the item's name, so a second use of the layer has its own
            // density (Fe_2.mass_density). A material found by name shares one set of parameters
            // among all its uses.
            forms = materialForms(*l.inlineMaterial, name, described);
            m.material = l.inlineMaterial->formula.empty() ? name : l.inlineMaterial->formula;
        } else if (!l.composition.empty()) {
            forms = composition(l.composition, name, l.line);
            m.material = "mixture";
        } else {
            forms = materialByName(l.materialName, l.line);
            m.material = l.materialName;
        }
        m.sld = forms.sld;
        m.isld = forms.isld;
        m.msld = forms.msld;
        // For air, Fe, Si this makes Fe.thickness, Fe.roughness and Si.roughness: the two outer
        // media have no thickness, and the fronting has no roughness either.
        if (role == Role::Layer) {
            Value t = l.thickness;
            const void* source = described ? &l.thickness : nullptr;
            bool stackItem = false;
            // A thickness in the layer's definition wins over the number in the stack. When the
            // stack's number is used, the source is the StackItem, and the flag tells a writer
            // which of the two types the pointer means.
            if (!t.given && item != nullptr && item->hasThickness) {
                t.given = true;
                t.value = item->thickness;
                t.line = d_.stackLine;
                source = item;
                stackItem = true;
            }
            m.thickness = single(parameter(name + ".thickness", kLengthUnit, t, source, stackItem));
        }
        if (role != Role::Fronting) {
            Value r = l.roughness;
            if (!r.given) r.value = d_.globalRoughness;
            m.roughness = single(parameter(name + ".roughness", kLengthUnit, r,
                                           described ? &l.roughness : nullptr));
        }
        return m;
    }

    MaterialForms composition(const std::vector<Component>& parts, const std::string& owner, int line) {
        MaterialForms sum;
        for (const Component& c : parts) {
            // The fraction belongs to the mixture and not to the component, so the same material
            // can have different fractions in two mixtures.
            const int fraction = parameter(owner + "." + c.name, "", c.fraction, &c.fraction);
            const MaterialForms f = materialByName(c.name, line);
            auto times = [&](const Form& form, Form* into) {
                for (Term t : form) {
                    // Each level of mixing adds one factor to a term, and the factors have a fixed
                    // size. A term c * density becomes c * density * fraction, and a magnetic one,
                    // which starts with density and moment, has three factors after one mixture.
                    if (t.count == static_cast<int>(t.factors.size()))
                        fail(line, owner + ": mixtures nest too deep");
                    t.factors[t.count++] = fraction;
                    into->push_back(t);
                }
            };
            times(f.sld, &sum.sld);
            times(f.isld, &sum.isld);
            times(f.msld, &sum.msld);
        }
        return sum;
    }

    MaterialForms materialByName(const std::string& name, int line) {
        // The cache comes before the cycle check, so a material that is already finished can be
        // used again. It also keeps the warnings of materialForms from being repeated at each use.
        if (auto found = cache_.find(name); found != cache_.end()) return found->second;
        // Names stay in resolving_ until their forms are complete; meeting one again before that
        // means that a composit contains itself, directly or through others.
        if (!resolving_.insert(name).second) fail(line, name + " is defined by itself");
        // Vacuum keeps these empty forms: its SLD is 0 and it adds no parameter.
        MaterialForms forms;
        if (d_.composits.count(name)) {
            const Composit& c = d_.composits.at(name);
            forms = composition(c.composition, name, c.line);
        } else if (d_.materials.count(name)) {
            forms = materialForms(d_.materials.at(name), name, true);
        } else if (name == "vacuum") {
        } else {
            // Made up for a name without a definition. It goes out of scope at the end of the
            // branch, so materialForms is told not to keep addresses into it.
            Material m;
            m.name = name;
            m.line = line;
            Formula probe;
            std::string why;
            if (name == "air") {
                // Four N2 to one O2, close to the composition of air.
                m.formula = "N8O2";
                m.massDensity.given = true;
                m.massDensity.value = 1.225e-3;  // g/cm³ at sea level
            } else if (name == "water") {
                m.formula = "H2O";
                m.massDensity.given = true;
                m.massDensity.value = 1.0;
            } else if (parseFormula(name, &probe, &why)) {
                m.formula = name;
            } else {
                fail(line, "'" + name + "' is not a defined name, nor a formula (" + why +
                               "), nor vacuum, air or water");
            }
            forms = materialForms(m, name, false);
        }
        resolving_.erase(name);
        cache_[name] = forms;
        return forms;
    }

    MaterialForms materialForms(const Material& m, const std::string& name, bool described) {
        MaterialForms forms;
        auto at = [described](const Value& v) { return described ? &v : nullptr; };
        // An SLD given directly wins over a formula and becomes a parameter itself, with
        // coefficient 1.
        if (m.sld.given) {
            forms.sld = single(parameter(name + ".sld", kSldUnit, m.sld, at(m.sld)));
            if (m.isld.given && (s_.probe == Probe::Xray || s_.absorption))
                forms.isld = single(parameter(name + ".isld", kSldUnit, m.isld, at(m.isld)));
            return forms;
        }
        Formula formula;
        std::string why;
        if (!parseFormula(m.formula, &formula, &why))
            fail(m.line, "material " + name + ": formula " + m.formula + ": " + why);
        // Formula units per Å³ for one unit of the density parameter.
        int density = -1;
        double perUnit = 0.0;
        // The mass density wins when both densities are given. With neither, a default becomes the
        // start value of the mass_density parameter, so it can still be varied like a written one.
        if (m.massDensity.given || !m.numberDensity.given) {
            Value v = m.massDensity;
            if (!v.given) {
                bool estimated = false;
                if (!defaultMassDensity(formula, &v.value, &estimated, &why))
                    fail(m.line, "material " + name + ": " + why);
                v.line = m.line;
                if (estimated)
                    out_->warnings.push_back(d_.source + ":" + std::to_string(m.line) + ": " + name +
                                             ": no density given; estimated as " +
                                             std::to_string(v.value) +
                                             " g/cm³ from the elements' atomic volumes (give "
                                             "mass_density to set it)");
            }
            density = parameter(name + ".mass_density", "g/cm³", v, at(m.massDensity));
            perUnit = numberDensityFromMass(formula, 1.0);
        } else {
            density = parameter(name + ".number_density", "nm⁻³", m.numberDensity, at(m.numberDensity));
            perUnit = 1e-3;  // 1/nm³ in 1/Å³
        }
        // The relative density goes into the coefficient and is no parameter. With 0.9 the density
        // parameter keeps its full value, while the nuclear, absorption and magnetic terms are all
        // scaled by 0.9.
        perUnit *= m.relativeDensity;
        Sld unit{};
        // The SLD is proportional to the density, so it is computed once for one unit of the
        // density parameter and used as the coefficient: 0.5 per g/cm³ at a density of 4 gives 2.
        // For X-rays the energy is present, because resolveStack has run probeProblem first.
        if (s_.probe == Probe::Neutron) {
            if (!checkedNeutronSld(formula, perUnit, &unit, &why)) fail(m.line, "material " + name + ": " + why);
            if (!s_.absorption) {
                unit.imag = 0.0;
            } else {
                for (const std::string& note : neutronAbsorptionNotes(formula))
                    out_->warnings.push_back(d_.source + ":" + std::to_string(m.line) + ": " + name + ": " + note);
            }
        } else if (!xraySld(formula, perUnit, *s_.energyKeV, &unit, &why)) {
            fail(m.line, "material " + name + ": " + why);
        }
        forms.sld = single(density, unit.real);
        // The test for zero keeps isld empty when absorption is switched off.
        if (unit.imag != 0.0) forms.isld = single(density, unit.imag);
        if (m.magneticMoment.given) {
            if (s_.probe == Probe::Neutron) {
                const int moment = parameter(name + ".magnetic_moment", "μB", m.magneticMoment,
                                             at(m.magneticMoment));
                Term t;
                // The magnetic SLD per unit density and unit moment. The term multiplies it by
                // both parameters, so a change of density moves the nuclear and the magnetic part
                // together.
                t.coefficient = magneticSld(perUnit, 1.0);
                t.factors[0] = density;
                t.factors[1] = moment;
                t.count = 2;
                forms.msld = {t};
            } else {
                out_->warnings.push_back(d_.source + ":" + std::to_string(m.line) + ": " + name +
                                         ": the magnetic moment has no effect on X-rays");
            }
        }
        return forms;
    }

    const Description& d_;
    const ProbeSettings& s_;
    ResolvedStack* out_;
    // Parameter name to its index in out_->parameters.
    std::map<std::string, int> index_;
    std::map<std::string, int> uses_;
    std::map<std::string, MaterialForms> cache_;
    // What is being resolved at this moment, material names in the first and sub-stack names in
    // the second; each finds a definition that contains itself.
    std::set<std::string> resolving_, active_;
    // Addresses in the description that a parameter already has as its source.
    std::set<const void*> claimed_;
};

}  // namespace

// `values` is indexed like ResolvedStack::parameters, with expression parameters already computed.
// A term with coefficient 2 and factors 3 and 5 adds 2 * values[3] * values[5], which is 12 for
// 1.5 and 4.
double evaluateForm(const Form& form, const double* values) {
    double sum = 0.0;
    for (const Term& t : form) {
        double product = t.coefficient;
        for (int k = 0; k < t.count; ++k) product *= values[t.factors[k]];
        sum += product;
    }
    return sum;
}

std::vector<double> ResolvedStack::startValues() const {
    std::vector<double> values;
    // The stored number is taken as it is; expressions are not evaluated here.
    for (const SampleParameter& p : parameters) values.push_back(p.value.value);
    return values;
}

int ResolvedStack::indexOf(const std::string& name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<Medium> ResolvedStack::writtenOut() const {
    if (blockRepetitions == 0) return media;
    // The media before the block, then the block's as often as it repeats, then the rest. Four
    // media with a block of two repeated 10 times become 1 + 20 + 1 = 22.
    std::vector<Medium> all(media.begin(), media.begin() + static_cast<long>(blockStart));
    for (long r = 0; r < blockRepetitions; ++r)
        all.insert(all.end(), media.begin() + static_cast<long>(blockStart),
                   media.begin() + static_cast<long>(blockStart + blockLayers));
    all.insert(all.end(), media.begin() + static_cast<long>(blockStart + blockLayers), media.end());
    return all;
}

std::string probeProblem(const ProbeSettings& settings) {
    if (settings.probe == Probe::Neutron) return "";
    if (!settings.energyKeV)
        return "an X-ray sample needs the photon energy: give --energy KEV or --wavelength ANGSTROM";
    const double e = *settings.energyKeV;
    // Written as a negated range so that NaN is refused as well.
    if (!(e >= 0.03 && e <= 30.0))
        return "the photon energy must be from 0.03 to 30 keV (wavelength 0.41 to 413 Å), not " +
               std::to_string(e) + " keV";
    return "";
}

bool probeSettingsFrom(const std::string& probe, std::optional<double> energy,
                       std::optional<double> wavelength, bool absorption, ProbeNames names,
                       ProbeSettings* settings, std::string* error) {
    // Everything is collected in a local copy, so *settings is unchanged when this returns false.
    ProbeSettings s;
    const std::string probeName = names.probe, energyName = names.energy,
                      wavelengthName = names.wavelength;
    if (!probe.empty()) {
        if (!parseProbe(probe, &s.probe, error)) {
            *error = probeName + ": " + *error;
            return false;
        }
        s.probeChosen = true;
    }
    if (energy && wavelength) {
        *error = energyName + " and " + wavelengthName + " are two ways to give one photon energy; use one";
        return false;
    }
    if (wavelength) {
        if (!(*wavelength > 0)) {
            *error = wavelengthName + " must be a positive number of angstrom";
            return false;
        }
        // From here on a wavelength is treated as the energy it stands for, so the checks below
        // serve both.
        energy = photonEnergyKeV(*wavelength);
    }
    if (energy) {
        // Only a neutron probe that was asked for conflicts with an energy. Without a probe
        // argument s.probe is just its default, and the energy itself selects X-rays.
        if (!probe.empty() && s.probe == Probe::Neutron) {
            *error = energyName + " and " + wavelengthName + " set the photon energy of X-rays, not of " +
                     probeName + " neutron";
            return false;
        }
        s.probe = Probe::Xray;
        s.probeChosen = true;
        s.energyKeV = energy;
        if (std::string problem = probeProblem(s); !problem.empty()) {
            *error = problem;
            return false;
        }
    }
    // X-rays chosen without an energy get this far without an error; resolveStack refuses them
    // through probeProblem.
    s.absorption = absorption;
    *settings = s;
    return true;
}

bool parseProbe(const std::string& text, Probe* probe, std::string* error) {
    if (text == "neutron" || text == "neutrons") {
        *probe = Probe::Neutron;
    } else if (text == "xray" || text == "x-ray" || text == "xrays" || text == "x-rays") {
        *probe = Probe::Xray;
    } else {
        *error = "the probe must be neutron or xray, not '" + text + "'";
        return false;
    }
    return true;
}

bool resolveStack(const Description& description, const ProbeSettings& settings,
                  ResolvedStack* stack, std::string* error) {
    std::string problem = probeProblem(settings);
    if (!problem.empty()) {
        *error = description.source + ": " + problem;
        return false;
    }
    ProbeSettings effective = settings;
    // Either side can switch absorption off: it is computed only when the settings and the
    // description both allow it.
    effective.absorption = settings.absorption && description.absorption;
    ResolvedStack resolved;
    resolved.warnings = description.warnings;
    // The parameters point into this copy, which the stack keeps.
    auto kept = std::make_shared<const Description>(description);
    resolved.description = kept;
    try {
        // The Resolver must be given the kept copy and not the caller's description, or the
        // sources would dangle once that object is gone.
        Resolver(*kept, effective, &resolved).run();
    } catch (const Failure& f) {
        *error = f.message;
        return false;
    }
    *stack = std::move(resolved);
    return true;
}

}  // namespace tessan::sample
