// The only file of the language that knows YAML.
#include "sample/language/description_reader.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include <yaml-cpp/yaml.h>

#include "fit/problem/bounds_check.h"
#include "fit/problem/number_text.h"
#include "sample/language/units.h"

namespace tessan::sample {

namespace {

// Thrown inside the reader only, with the message already formed; caught at its entry.
struct ReadFailure {
    std::string message;
};

// yaml-cpp counts lines from 0 and marks a node without a position as -1, so messages count from 1
// and 0 means that no line is known.
int lineOf(const YAML::Node& node) { return node.Mark().line >= 0 ? node.Mark().line + 1 : 0; }

// Decides number or expression for value(): the whole scalar has to be numeric. "12.5" passes,
// while in "2*Fe.thickness" strtod stops after the 2, so the result is false and value() keeps the
// text as an expression.
bool scalarNumber(const YAML::Node& node, double* value) {
    if (!node.IsScalar()) return false;
    const std::string& text = node.Scalar();
    if (text.empty()) return false;
    // YAML's own spellings such as .inf come first, because strtod stops at their leading dot.
    // Infinite and NaN results count as numbers here, and callers that need a finite one test for
    // it.
    if (fit::yamlSpecialNumber(text, value)) return true;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    *value = v;
    return true;
}

// Turns one YAML tree into the Description at d_, through a single call of read(). The methods
// report a problem by throwing, so none of them returns an error and a nested definition can give
// up from any depth. A Description left half filled that way is dropped by readRoot. The unit
// members hold the state that the methods share: they start at the defaults, readGlobals may
// replace them, and every later conversion depends on them.
class Reader {
public:
    Reader(std::string source, Description* d) : source_(std::move(source)), d_(d) {}

    [[noreturn]] void fail(const YAML::Node& node, const std::string& what) const {
        throw ReadFailure{source_ + ":" + std::to_string(lineOf(node)) + ": " + what};
    }
    // For checks that have only a stored line number and no YAML node at hand, as with the items
    // of a parsed stack string.
    [[noreturn]] void failAt(int line, const std::string& what) const {
        throw ReadFailure{source_ + ":" + std::to_string(line) + ": " + what};
    }
    // Unlike fail, this lets reading go on; the message travels with the finished Description.
    void warn(const YAML::Node& node, const std::string& what) {
        d_->warnings.push_back(source_ + ":" + std::to_string(lineOf(node)) + ": " + what);
    }

    // Any scalar counts as text, so an unquoted 5 is accepted and returned as "5"; only maps,
    // lists and nulls are refused.
    std::string text(const YAML::Node& node, const std::string& what) const {
        if (!node.IsScalar()) fail(node, what + " must be text");
        return node.Scalar();
    }
    // Any number, .nan and .inf included, for checks that quote it.
    double anyNumber(const YAML::Node& node, const std::string& what) const {
        double v = 0.0;
        if (!scalarNumber(node, &v)) fail(node, what + " must be a finite number");
        return v;
    }
    // The finite form of anyNumber, for values that go straight into the Description. The bounds
    // of a vary range use anyNumber instead, so that boundsProblem sees them as typed.
    double number(const YAML::Node& node, const std::string& what) const {
        const double v = anyNumber(node, what);
        if (!std::isfinite(v)) fail(node, what + " must be a finite number, not " + fit::numberText(v));
        return v;
    }

    // The multiplier from `unit` to the unit in which Values are held, so a value in nm is
    // multiplied by 10 to give Å. An unknown unit ends the reading at the line of `at`.
    double factor(Quantity q, const std::string& unit, const YAML::Node& at) const {
        double f = 1.0;
        std::string why;
        if (!unitFactor(q, unit, &f, &why)) fail(at, why);
        return f;
    }
    std::string defaultUnit(Quantity q) const {
        switch (q) {
            case Quantity::Length: return lengthUnit_;
            case Quantity::MassDensity: return massDensityUnit_;
            case Quantity::NumberDensity: return numberDensityUnit_;
            case Quantity::Sld: return sldUnit_;
            case Quantity::MagneticMoment: return magneticMomentUnit_;
            case Quantity::Fraction: return "";
        }
        return "";
    }

    // A bare number, an expression, or {magnitude, unit, vary, error, prior}.
    Value value(const YAML::Node& node, Quantity q, const std::string& what,
                bool mayBeNegative = false) const {
        // The Value is marked as given even when it holds an expression, so "given" says that the
        // file wrote something, not that v.value can be used.
        Value v;
        v.given = true;
        v.line = lineOf(node);
        // One initialisation: assigning to a YAML::Node would overwrite the node it refers to.
        const YAML::Node magnitude = node.IsMap() ? node["magnitude"] : node;
        // The file-wide unit applies unless the mapping names its own. One factor f then converts
        // the magnitude, vary range, error and prior alike, so none of them can have a unit
        // different from the others.
        std::string unit = defaultUnit(q);
        if (node.IsMap()) {
            if (!magnitude) fail(node, what + " needs a magnitude");
            if (node["unit"]) unit = text(node["unit"], what + "'s unit");
        }
        const double f = factor(q, unit, node.IsMap() && node["unit"] ? node["unit"] : node);
        double number = 0.0;
        if (scalarNumber(magnitude, &number)) {
            if (!std::isfinite(number)) fail(magnitude, what + " must be finite");
            v.value = number * f;
        } else if (magnitude.IsScalar() && !magnitude.Scalar().empty()) {
            v.expression = magnitude.Scalar();
            // An expression cannot be multiplied by f, since its parameters are already in the
            // held units. A unit is therefore accepted beside it only if its factor is 1, which
            // makes it harmless.
            if (node.IsMap() && node["unit"] && f != 1.0)
                fail(magnitude, what + ": an expression is written in " +
                                    std::string(canonicalUnit(q)) + ", without a unit of its own");
        } else {
            fail(magnitude, what + " must be a number or an expression");
        }
        if (node.IsMap()) {
            if (YAML::Node vary = node["vary"]) {
                if (!vary.IsSequence() || vary.size() != 2)
                    fail(vary, what + ": vary must be [lower, upper]");
                v.varied = true;
                // Checked as typed, in the unit the file gives them.
                const double lower = anyNumber(vary[0], "vary's lower bound");
                const double upper = anyNumber(vary[1], "vary's upper bound");
                // The bounds are tested before conversion so that the message quotes the numbers
                // the user typed. For 4 to 6 nm it speaks of 4 and 6, although 40 and 60 are
                // stored.
                if (std::string why = fit::boundsProblem(what, lower, upper); !why.empty()) fail(vary, why);
                v.lower = lower * f;
                v.upper = upper * f;
                // This has to come before the start check below, because `number` holds no start
                // value when the magnitude is an expression.
                if (!v.expression.empty())
                    fail(vary, what + " is an expression of other parameters and cannot vary");
                // Compares `number`, not v.value: the start must be in the same unit as the
                // unconverted bounds. With 5 nm and [4, 6], comparing the converted 50 would
                // wrongly fail.
                if (std::string why = fit::startProblem(what, number, lower, upper); !why.empty())
                    fail(vary, why);
            }
            if (YAML::Node e = node["error"]) {
                YAML::Node ev = e.IsMap() ? e["error_value"] : e;
                std::string kind = e.IsMap() && e["value_is"] ? text(e["value_is"], "value_is") : "sigma";
                // `this->` is needed because the local variable `number` hides the method of that
                // name.
                double sigma = this->number(ev, what + "'s error_value") * f;
                // For a Gaussian the full width at half maximum is 2√(2 ln 2) ≈ 2.355 standard
                // deviations, so an FWHM of 4.71 is stored as about 2.0.
                if (kind == "FWHM") sigma /= 2.3548200450309493;
                else if (kind != "sigma") fail(e, "value_is must be sigma or FWHM");
                // The sign of an error carries no meaning, so -0.2 is stored as 0.2.
                v.error = std::fabs(sigma);
            }
            if (YAML::Node prior = node["prior"]) {
                YAML::Node normal = prior.IsMap() ? prior["normal"] : YAML::Node();
                if (!normal || !normal.IsSequence() || normal.size() != 2)
                    fail(prior, what + ": prior must be {normal: [mean, sd]}");
                v.priorMean = this->number(normal[0], "the prior's mean") * f;
                v.priorSd = this->number(normal[1], "the prior's sd") * f;
                // Written as a negated comparison so that anything not greater than zero is
                // refused; a Gaussian of zero width has no density to evaluate.
                if (!(*v.priorSd > 0)) fail(normal, what + ": the prior's sd must be positive");
            }
        }
        // An expression is exempt, since its value is not known until its parameters are.
        if (!mayBeNegative && v.expression.empty() && v.value < 0)
            fail(node, what + " must not be negative");
        return v;
    }

    // Has to run before anything else that holds a quantity is read, because value(), material()
    // and scaleStack() take their default units from the members set here.
    void readGlobals(const YAML::Node& g) {
        if (!g) return;
        if (!g.IsMap()) fail(g, "globals must be a mapping");
        auto unitOf = [&](const char* key, Quantity q, std::string* unit) {
            if (YAML::Node u = g[key]) {
                *unit = text(u, key);
                // Called only for its failure: a wrong unit is reported at its own line in
                // globals, not at the first value that happens to use it. scaleStack relies on
                // this check.
                factor(q, *unit, u);
            }
        };
        unitOf("length_unit", Quantity::Length, &lengthUnit_);
        unitOf("mass_density_unit", Quantity::MassDensity, &massDensityUnit_);
        unitOf("number_density_unit", Quantity::NumberDensity, &numberDensityUnit_);
        unitOf("sld_unit", Quantity::Sld, &sldUnit_);
        unitOf("magnetic_moment_unit", Quantity::MagneticMoment, &magneticMomentUnit_);
        // Read after the units, so length_unit applies to this roughness whichever of the two
        // stands first in the mapping.
        if (YAML::Node r = g["roughness"]) d_->globalRoughness = value(r, Quantity::Length, "roughness").value;
    }

    // Serves both the materials section and a material written inside a layer; in the second case
    // `name` is the layer's, and messages and the Material carry that name.
    Material material(const std::string& name, const YAML::Node& node) const {
        Material m;
        m.name = name;
        m.line = lineOf(node);
        if (node.IsScalar()) {  // a formula alone
            m.formula = node.Scalar();
            return m;
        }
        if (!node.IsMap()) fail(node, "material " + name + " must be a mapping");
        if (YAML::Node f = node["formula"]) m.formula = text(f, "formula");
        if (YAML::Node s = node["sld"]) {
            // A mapping with real or imag is the complex form, with one unit for both parts. Every
            // other form, {magnitude, unit, vary, ...} included, goes through value(), so only
            // that one can vary or be an expression.
            if (s.IsMap() && (s["real"] || s["imag"])) {
                const std::string unit = s["unit"] ? text(s["unit"], "sld's unit") : sldUnit_;
                const double f = factor(Quantity::Sld, unit, s);
                m.sld.given = true;
                m.sld.line = lineOf(s);
                m.sld.value = s["real"] ? number(s["real"], "sld's real part") * f : 0.0;
                // The file's convention: an absorbing medium has a negative imaginary part.
                if (s["imag"]) {
                    m.isld.given = true;
                    m.isld.line = lineOf(s["imag"]);
                    // The sign is turned because isld is positive for absorption. With the default
                    // unit, imag: -2e-7 becomes 0.2 in 1e-6 Å⁻², while imag: 2e-7 becomes -0.2 and
                    // is refused below.
                    m.isld.value = -number(s["imag"], "sld's imaginary part") * f;
                    // As for isld: a medium absorbs, it does not amplify the beam.
                    if (m.isld.value < 0)
                        fail(s["imag"], name + ".sld's imaginary part must not be positive "
                                        "(rho = rho' - i rho'': an absorbing medium's is negative)");
                }
            } else {
                // Negative values are allowed: the neutron scattering length of some nuclei,
                // hydrogen for one, is negative.
                m.sld = value(s, Quantity::Sld, name + ".sld", true);
            }
        }
        // Read after sld, so an isld entry replaces the imaginary part given there. Here
        // absorption is written as a positive number.
        if (YAML::Node i = node["isld"]) m.isld = value(i, Quantity::Sld, name + ".isld");
        if (YAML::Node md = node["mass_density"]) m.massDensity = value(md, Quantity::MassDensity, name + ".mass_density");
        if (YAML::Node nd = node["number_density"]) m.numberDensity = value(nd, Quantity::NumberDensity, name + ".number_density");
        // Two spellings of one quantity. The loop reads rel_density last, so it wins when both are
        // present.
        for (const char* key : {"relative_density", "rel_density"}) {
            if (YAML::Node r = node[key]) {
                m.relativeDensity = number(r, key);
                if (m.relativeDensity < 0) fail(r, std::string(key) + " must not be negative");
            }
        }
        if (YAML::Node mm = node["magnetic_moment"])
            m.magneticMoment = value(mm, Quantity::MagneticMoment, name + ".magnetic_moment", true);
        // Either one is enough, and an SLD given as an expression counts. An isld or a density
        // alone does not say what the material is.
        if (m.formula.empty() && !m.sld.given)
            fail(node, "material " + name + " needs a formula or an sld");
        return m;
    }

    // Shared by composits and by mixtures written in a layer. Each fraction is named after its
    // owner, so Fe in the composit Mix is "Mix.Fe" in messages. A negative fraction is refused by
    // value(), and the order of the file is kept.
    std::vector<Component> composition(const std::string& owner, const YAML::Node& node) const {
        if (!node.IsMap() || node.size() == 0)
            fail(node, owner + ": composition must map materials to fractions");
        std::vector<Component> parts;
        for (const auto& entry : node) {
            Component c;
            c.name = text(entry.first, "a component's name");
            c.fraction = value(entry.second, Quantity::Fraction, owner + "." + c.name);
            parts.push_back(std::move(c));
        }
        return parts;
    }

    Layer layer(const std::string& name, const YAML::Node& node) const {
        Layer l;
        l.name = name;
        l.line = lineOf(node);
        // A bare name leaves thickness and roughness with given = false, so that later steps can
        // tell "not written" from a written zero.
        if (node.IsScalar()) {
            l.materialName = node.Scalar();
            return l;
        }
        if (!node.IsMap()) fail(node, "layer " + name + " must be a mapping");
        if (YAML::Node t = node["thickness"]) l.thickness = value(t, Quantity::Length, name + ".thickness");
        if (YAML::Node r = node["roughness"]) l.roughness = value(r, Quantity::Length, name + ".roughness");
        if (YAML::Node m = node["material"]) {
            // If both material and composition are present, material wins and composition is not
            // looked at.
            if (m.IsScalar()) l.materialName = m.Scalar();
            else l.inlineMaterial = material(name, m);
        } else if (YAML::Node c = node["composition"]) {
            l.composition = composition(name, c);
        } else {
            fail(node, "layer " + name + " needs a material or a composition");
        }
        return l;
    }

    // Expects `node` with like and but already merged in by expandLike, so neither key is looked
    // at here. The forms are tried in order: function, stack, sequence.
    SubStack subStack(const std::string& name, const YAML::Node& node) const {
        SubStack s;
        s.name = name;
        s.line = lineOf(node);
        if (!node.IsMap()) fail(node, "sub_stack " + name + " must be a mapping");
        if (YAML::Node r = node["repetitions"]) {
            double count = number(r, name + ".repetitions");
            // Tested as a double before the cast, so 2.5 or 1e300 is refused with the text the
            // user typed instead of being truncated or overflowing the long.
            if (count < 1 || count != std::floor(count) || count > 1e5)
                fail(r, name + ".repetitions must be a whole number from 1 to 100000, not " + r.Scalar());
            s.repetitions = static_cast<long>(count);
        }
        if (node["sub_stack_class"] && text(node["sub_stack_class"], "sub_stack_class") == "FunctionTwoElements") {
            s.isFunction = true;
            s.material1 = text(node["material1"], name + ".material1");
            s.material2 = text(node["material2"], name + ".material2");
            s.function = text(node["function"], name + ".function");
            s.functionLine = lineOf(node["function"]);
            if (!node["thickness"]) fail(node, name + " needs a thickness");
            s.thickness = value(node["thickness"], Quantity::Length, name + ".thickness");
            if (YAML::Node r = node["roughness"]) s.roughness = value(r, Quantity::Length, name + ".roughness");
            if (YAML::Node sr = node["slice_resolution"]) {
                Value v = value(sr, Quantity::Length, name + ".slice_resolution");
                // The slice width is kept as a plain double, with no place for an expression or a
                // vary range, so only a fixed positive length is accepted.
                if (!v.expression.empty() || !(v.value > 0)) fail(sr, name + ".slice_resolution must be a positive number");
                s.sliceResolution = v.value;
            }
            return s;
        }
        if (YAML::Node st = node["stack"]) {
            std::string why;
            if (!parseStackString(text(st, name + ".stack"), &s.stack, &why))
                fail(st, name + ".stack: " + why);
            scaleStack(&s.stack);
        } else if (YAML::Node seq = node["sequence"]) {
            if (!seq.IsSequence() || seq.size() == 0) fail(seq, name + ".sequence must be a list of layers");
            for (size_t i = 0; i < seq.size(); ++i) {
                if (seq[i].IsScalar()) {
                    Layer ref;
                    ref.materialName = seq[i].Scalar();
                    ref.line = lineOf(seq[i]);
                    s.sequence.push_back(ref);
                } else {
                    // The name comes from the position in the list, counting name-only entries
                    // too: in ML, a layer written after one such reference is "ML_layer2".
                    // Inserting an entry therefore renames the unnamed layers behind it, and
                    // parameter names built on them.
                    s.sequence.push_back(layer(name + "_layer" + std::to_string(i + 1), seq[i]));
                }
            }
        } else {
            fail(node, "sub_stack " + name + " needs a stack, a sequence or a sub_stack_class");
        }
        return s;
    }

    // Stack-string thicknesses in the file's length unit, to Å.
    void scaleStack(std::vector<StackItem>* items) const {
        double f = 1.0;
        std::string why;
        // The result is not tested because lengthUnit_ is either the default or was already
        // accepted by readGlobals.
        unitFactor(Quantity::Length, lengthUnit_, &f, &why);
        for (StackItem& item : *items) {
            item.thickness *= f;
            if (item.hasThickness && item.thickness < 0)
                failAt(d_->stackLine, "the thickness of " + item.name + " must not be negative");
            // Items inside a repeated group hold their own thicknesses. Each call works out f
            // afresh, so depth does not compound it: 5 nm becomes 50 Å at any level. The function
            // must run just once on a parsed list, since a second pass would scale it again.
            scaleStack(&item.items);
        }
    }

    // `like: OTHER` with `but: {...}`: OTHER's entries, the listed ones replaced.
    YAML::Node expandLike(const YAML::Node& all, const std::string& name, std::set<std::string>* seen) const {
        YAML::Node node = all[name];
        if (!node.IsMap() || !node["like"]) return node;
        // `seen` holds the names on the current chain. With A like B and B like A, the third step
        // meets A again and stops, where the recursion would otherwise never end.
        if (!seen->insert(name).second) fail(node, "sub_stack " + name + ": 'like' refers back to itself");
        const std::string base = text(node["like"], name + ".like");
        if (!all[base]) fail(node["like"], name + ": like refers to no sub_stack " + base);
        // A yaml-cpp node is a handle to shared data. Without the clone, the assignments below
        // would change the base itself, and with it every other sub-stack that refers to it.
        YAML::Node copy = YAML::Clone(expandLike(all, base, seen));
        if (YAML::Node but = node["but"]) {
            if (!but.IsMap()) fail(but, name + ": but must be a mapping");
            // Entries are replaced whole, not merged: a `but` with a new sequence drops all layers
            // of the base's sequence.
            for (const auto& entry : but) copy[entry.first.Scalar()] = entry.second;
        }
        // Keys written beside like come last and so win over both the base and `but`. With
        // repetitions 10 in the base, 5 in `but` and 3 beside like, the result is 3.
        for (const auto& entry : node)
            if (entry.first.Scalar() != "like" && entry.first.Scalar() != "but")
                copy[entry.first.Scalar()] = entry.second;
        return copy;
    }

    void read(const YAML::Node& root) {
        if (!root.IsMap()) fail(root, "a sample must be a mapping with a stack");
        // The keys handled further down. A newly supported key has to be added here too, or it
        // would be read and also be warned about and carried in otherEntries.
        static const std::set<std::string> kRead = {
            "stack", "layers", "materials", "composits", "sub_stacks", "globals", "origin",
            "reference", "scale", "background", "absorption", "parameters"};
        for (const auto& entry : root) {
            const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : "";
            if (kRead.count(key)) continue;
            if (key != "schema" && key != "deuteration")
                warn(entry.first, "unknown key '" + key + "' is not used (a written sample keeps it)");
            if (!key.empty()) d_->otherEntries.emplace_back(key, YAML::Dump(entry.second));
        }
        // The units have to be known before the stack is scaled or any section is read, wherever
        // globals stands in the file.
        readGlobals(root["globals"]);
        YAML::Node stack = root["stack"];
        if (!stack) fail(root, "a sample needs a stack");
        // Set before scaleStack runs, which uses it for its messages.
        d_->stackLine = lineOf(stack);
        std::string why;
        if (!parseStackString(text(stack, "stack"), &d_->stack, &why)) fail(stack, "stack: " + why);
        scaleStack(&d_->stack);
        // Hands each name and definition of a section to `take`. A missing section is accepted and
        // leaves its map empty; one that is not a mapping ends the reading.
        auto eachEntry = [&](const char* section, auto&& take) {
            YAML::Node s = root[section];
            if (!s) return;
            if (!s.IsMap()) fail(s, std::string(section) + " must map names to definitions");
            for (const auto& entry : s) take(text(entry.first, "a name"), entry.second);
        };
        eachEntry("layers", [&](const std::string& n, const YAML::Node& v) { d_->layers[n] = layer(n, v); });
        eachEntry("materials", [&](const std::string& n, const YAML::Node& v) { d_->materials[n] = material(n, v); });
        eachEntry("composits", [&](const std::string& n, const YAML::Node& v) {
            Composit c;
            c.name = n;
            c.line = lineOf(v);
            if (!v.IsMap() || !v["composition"]) fail(v, "composit " + n + " needs a composition");
            c.composition = composition(n, v["composition"]);
            d_->composits[n] = std::move(c);
        });
        eachEntry("sub_stacks", [&](const std::string& n, const YAML::Node&) {
            std::set<std::string> seen;
            // The whole section is passed, since like may name a sub-stack that stands later in
            // the file. Each entry starts with an empty `seen`, so several copies of one base are
            // not mistaken for a loop.
            d_->subStacks[n] = subStack(n, expandLike(root["sub_stacks"], n, &seen));
        });
        // Scale may be negative here, while background may not. Without an entry, given stays
        // false and the default is left for later code to apply.
        if (YAML::Node s = root["scale"]) d_->scale = value(s, Quantity::Fraction, "scale", true);
        if (YAML::Node b = root["background"]) d_->background = value(b, Quantity::Fraction, "background");
        if (YAML::Node a = root["absorption"]) {
            const std::string t = text(a, "absorption");
            // Only these two spellings are accepted; yes, no or True end the reading instead of
            // being taken for false.
            if (t != "true" && t != "false") fail(a, "absorption must be true or false");
            d_->absorption = t == "true";
        }
        eachEntry("parameters", [&](const std::string& n, const YAML::Node& v) {
            // The table has only names to go by, so the kind of quantity, and with it the default
            // unit and the sign rule, follows from the name. Negative values are let through for
            // fractions, SLDs and magnetic moments, but not for lengths or densities.
            const Quantity q = quantityOfParameter(n);
            d_->parameterTable[n] = value(v, q, n, q == Quantity::Fraction || q == Quantity::Sld ||
                                                       q == Quantity::MagneticMoment);
        });
        if (YAML::Node o = root["origin"]; o && o.IsScalar()) d_->origin = o.Scalar();
        if (YAML::Node r = root["reference"]; r && r.IsScalar()) d_->reference = r.Scalar();
    }

private:
    std::string source_;
    // Not owned; it has to outlive the Reader.
    Description* d_;
    // These defaults apply to every bare number when globals names no other unit.
    std::string lengthUnit_ = "nm";
    std::string massDensityUnit_ = "g/cm^3";
    std::string numberDensityUnit_ = "1/nm^3";
    std::string sldUnit_ = "1/angstrom^2";
    std::string magneticMomentUnit_ = "muB";
};

// Catches syntax errors only. What the entries mean is checked in readRoot, which needs a tree
// that has parsed.
bool parseYaml(std::string_view text, const std::string& source, YAML::Node* root,
               std::string* error) {
    try {
        *root = YAML::Load(std::string(text));
        return true;
    } catch (const YAML::Exception& e) {
        *error = source + ":" + std::to_string(e.mark.line + 1) + ": " + e.msg;
        return false;
    }
}

// Fills a local Description and moves it out only after success, so a failed read leaves the
// caller's object as it was. Both kinds of exception end here as text: the Reader's own failures
// and those yaml-cpp throws when a node is used in a way it does not support.
bool readRoot(const YAML::Node& root, const std::string& source, Description* description,
              std::string* error) {
    Description d;
    d.source = source;
    try {
        Reader(source, &d).read(root);
    } catch (const ReadFailure& f) {
        *error = f.message;
        return false;
    } catch (const YAML::Exception& e) {
        *error = source + ":" + std::to_string(e.mark.line + 1) + ": " + e.msg;
        return false;
    }
    *description = std::move(d);
    return true;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first because the subtraction is unsigned and would wrap for a string
    // shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// An ORSO header's YAML: the leading lines that start with '#', each without its "# "
// (line numbers stay those of the file).
std::string orsoHeader(std::string_view text) {
    std::string header;
    size_t pos = 0;
    // Skips a UTF-8 byte order mark, which would otherwise hide the '#' of the first line.
    if (text.substr(0, 3) == "\xef\xbb\xbf") pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] != '#') break;
        line.remove_prefix(1);
        // Only one space goes, because further ones are YAML indentation: "#   sample:" becomes "
        // sample:". The opening "# # ORSO ..." becomes "# ORSO ...", which YAML takes as a
        // comment.
        if (!line.empty() && line[0] == ' ') line.remove_prefix(1);
        header.append(line);
        // One line goes out for each line read, even when it is empty, which keeps the YAML line
        // numbers equal to the file's.
        header += '\n';
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return header;
}

}  // namespace

// For text that is plain YAML throughout. It looks neither at the size nor for an ORSO header;
// readDescriptionText does both before it comes here.
bool readDescription(std::string_view text, const std::string& source, Description* description,
                     std::string* error) {
    YAML::Node root;
    if (!parseYaml(text, source, &root, error)) return false;
    return readRoot(root, source, description, error);
}

bool readDescriptionText(std::string_view text, const std::string& source,
                         Description* description, HeaderFacts* facts, std::string* error) {
    if (text.size() > kMaxSampleTextBytes) {
        *error = source + ": a sample is read up to 16 MiB; this one is larger";
        return false;
    }
    // Either sign is enough: the file's ending, or the first characters of an ORSO text, which
    // catches a header saved under another name. Plain samples leave at the next line, with
    // `facts` untouched.
    const bool orso = endsWith(source, ".ort") || text.substr(0, 7) == "# # ORS";
    if (!orso) return readDescription(text, source, description, error);
    YAML::Node header;
    if (!parseYaml(orsoHeader(text), source, &header, error)) return false;
    try {
        YAML::Node dataSource = header.IsMap() ? header["data_source"] : YAML::Node();
        YAML::Node model = dataSource && dataSource.IsMap() && dataSource["sample"] && dataSource["sample"].IsMap()
                               ? dataSource["sample"]["model"] : YAML::Node();
        if (!model) {
            *error = source + ": its header has no data_source.sample.model";
            return false;
        }
        // `facts` may be null when the caller has no use for the probe. The probe's text is passed
        // on as written, and it is set before the model is read, so it can be filled even if the
        // read then fails.
        if (facts) {
            YAML::Node experiment = dataSource["experiment"];
            if (experiment && experiment.IsMap() && experiment["probe"] && experiment["probe"].IsScalar())
                facts->probe = experiment["probe"].Scalar();
        }
        return readRoot(model, source, description, error);
    } catch (const YAML::Exception& e) {
        *error = source + ":" + std::to_string(e.mark.line + 1) + ": " + e.msg;
        return false;
    }
}

bool readDescriptionFile(const std::string& path, Description* description, HeaderFacts* facts,
                         std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be opened";
        return false;
    }
    std::string text;
    // An .ort file's data may be large; only its header is needed, and the header ends at
    // the first line that does not start with '#'.
    std::string line;
    while (std::getline(in, line)) {
        // Tested while reading, before the line is appended, so an oversized file is given up
        // early instead of being loaded whole.
        if (text.size() + line.size() > kMaxSampleTextBytes) {
            *error = path + ": a sample is read up to 16 MiB; this one is larger";
            return false;
        }
        text += line;
        // getline removes the line end; putting it back keeps line numbers right and lets
        // orsoHeader find the lines.
        text += '\n';
        // The first data line is still appended, and orsoHeader stops at it. A line starting with
        // \xef is let through because a byte order mark may stand before the first '#'.
        if (endsWith(path, ".ort") && !line.empty() && line[0] != '#' && line[0] != '\xef') break;
    }
    // Reaching the end of the file sets only the eof and fail bits, so bad() singles out a real
    // read error, which would otherwise pass as a shorter file.
    if (in.bad()) {
        *error = path + ": cannot be read";
        return false;
    }
    return readDescriptionText(text, path, description, facts, error);
}

}  // namespace tessan::sample
