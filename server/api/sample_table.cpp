/*
 * Converts a sample description to the page's JSON table and a table back to sample-language text.
 * TableReader walks the stack recursively and looks each medium up in the description's layers and
 * materials, giving up at the first one the table cannot express. TableWriter goes the other way
 * and fills a fresh description with one layer per medium row, which is then written as text.
 * sampleTextOf is the way in for requests and accepts either form. Numbers pass through number and
 * readNumber, which have to agree on the JSON keys.
 */
#include "server/api/sample_table.h"

#include <cmath>
#include <map>
#include <set>

#include "sample/language/description_writer.h"

namespace tessan::server {

using nlohmann::json;

namespace {

// An expression is sent alone, without value or bounds, and readNumber likewise stops at an
// expression. The sigma is for display: readNumber does not read it, so it is lost when a table is
// turned back into text.
json number(const sample::Value& v) {
    if (!v.expression.empty()) return {{"expression", v.expression}};
    json n = {{"value", v.value}, {"vary", v.varied}};
    if (v.varied) {
        n["lower"] = v.lower;
        n["upper"] = v.upper;
    }
    if (v.error) n["sigma"] = *v.error;
    return n;
}

// An SLD takes precedence over a mass density, the same order in which TableWriter::layer reads
// them. With neither, the formula stands alone.
json material(const sample::Material& m) {
    json out = {{"formula", m.formula}};
    if (m.sld.given) {
        out["sld"] = number(m.sld);
        if (m.isld.given) out["isld"] = number(m.isld);
    } else if (m.massDensity.given) {
        out["density"] = number(m.massDensity);
    }
    return out;
}

// Holds only a reference, so the description must outlive the reader.
class TableReader {
public:
    explicit TableReader(const sample::Description& d) : d_(d) {}

    // A group becomes {repeat, rows} through a recursive call, and a medium becomes a single row.
    // One medium that cannot be shown fails the whole table, since leaving it out would show a
    // different sample.
    bool rows(const std::vector<sample::StackItem>& items, json* out, std::string* why) {
        *out = json::array();
        for (const sample::StackItem& item : items) {
            json row;
            if (item.isGroup) {
                json inner;
                if (!rows(item.items, &inner, why)) return false;
                row = {{"repeat", item.repetitions}, {"rows", inner}};
            } else if (!medium(item, &row, why)) {
                return false;
            }
            out->push_back(row);
        }
        return true;
    }

private:
    // The layer's own length wins, then an entry such as "Ni.thickness" in the parameter table,
    // then the fallback. If the layer gives none, the table lists 120 and the stack says 100, the
    // row shows 120; without the listed entry it shows 100.
    sample::Value lengthOr(const sample::Value& own, const std::string& tableName, double otherwise) const {
        if (own.given) return own;
        auto listed = d_.parameterTable.find(tableName);
        if (listed != d_.parameterTable.end()) return listed->second;
        sample::Value v;
        v.value = otherwise;
        return v;
    }

    bool namedMaterial(const std::string& name, json* out, std::string* why) const {
        // This check comes first because a name not found among the materials is taken as a
        // formula, and a mixture's name would otherwise end up as one.
        if (d_.composits.count(name) || d_.subStacks.count(name)) {
            *why = name + " is a mixture or a sub-stack, which the table does not show; edit it as text";
            return false;
        }
        auto m = d_.materials.find(name);
        *out = m != d_.materials.end() ? material(m->second) : json{{"formula", name}};
        return true;
    }

    // A name with a layer entry takes its material and lengths from there; any other name is
    // looked up as a material, with lengths from the parameter table or the fallbacks. A layer
    // used twice in the stack gives two rows with the same name, which the writer later turns into
    // two separate layers.
    bool medium(const sample::StackItem& item, json* row, std::string* why) const {
        const std::string& name = item.name;
        const double stackThickness = item.hasThickness ? item.thickness : 0.0;
        json mat;
        sample::Value thickness, roughness;
        auto layer = d_.layers.find(name);
        if (layer != d_.layers.end()) {
            const sample::Layer& l = layer->second;
            if (!l.composition.empty()) {
                *why = name + " is a mixture, which the table does not show; edit it as text";
                return false;
            }
            // A material written inside the layer is used directly, without a lookup by name.
            if (l.inlineMaterial) mat = material(*l.inlineMaterial);
            else if (!namedMaterial(l.materialName, &mat, why)) return false;
            thickness = lengthOr(l.thickness, name + ".thickness", stackThickness);
            roughness = lengthOr(l.roughness, name + ".roughness", d_.globalRoughness);
        } else {
            if (!namedMaterial(name, &mat, why)) return false;
            thickness = lengthOr(sample::Value{}, name + ".thickness", stackThickness);
            roughness = lengthOr(sample::Value{}, name + ".roughness", d_.globalRoughness);
        }
        *row = {{"name", name}, {"material", mat}, {"thickness", number(thickness)},
                {"roughness", number(roughness)}};
        return true;
    }

    const sample::Description& d_;
};

// Takes either an expression, which ends the reading at once, or a finite value with an optional
// vary flag. Bounds are required and read only when the number is varied. The given mark is set
// before the checks, so on false the target may be partly filled and the caller has to drop it.
bool readNumber(const json& n, const std::string& what, sample::Value* v, std::string* error) {
    if (!n.is_object()) {
        *error = what + " must be {value, vary, lower, upper} or {expression}";
        return false;
    }
    v->given = true;
    if (n.contains("expression")) {
        if (!n["expression"].is_string()) {
            *error = what + ": the expression must be text";
            return false;
        }
        v->expression = n["expression"].get<std::string>();
        return true;
    }
    if (!n.contains("value") || !n["value"].is_number() || !std::isfinite(n["value"].get<double>())) {
        *error = what + ": the value must be a finite number";
        return false;
    }
    v->value = n["value"].get<double>();
    v->varied = n.value("vary", false);
    if (v->varied) {
        if (!n.contains("lower") || !n.contains("upper") || !n["lower"].is_number() || !n["upper"].is_number()) {
            *error = what + ": a varied number needs lower and upper bounds";
            return false;
        }
        v->lower = n["lower"].get<double>();
        v->upper = n["upper"].get<double>();
    }
    return true;
}

// Fills the description's layers while rows builds the stack that refers to them by name. One
// writer must handle the whole table, because used_ holds the names taken so far, in groups as
// well.
class TableWriter {
public:
    explicit TableWriter(sample::Description* d) : d_(d) {}

    bool rows(const json& rows, int depth, std::vector<sample::StackItem>* items, std::string* error) {
        if (!rows.is_array()) {
            *error = "the table's rows must be a list";
            return false;
        }
        // The outermost rows have depth 1 and each group adds 1. The check comes before any row is
        // read, so the recursion ends even for a deeply nested request.
        if (depth > sample::kMaxStackDepth) {
            *error = "groups nest at most " + std::to_string(sample::kMaxStackDepth) + " deep";
            return false;
        }
        for (const json& row : rows) {
            if (!row.is_object()) {
                *error = "every row must be an object";
                return false;
            }
            sample::StackItem item;
            // The key "rows" alone makes a row a group; a name or material beside it is not read.
            if (row.contains("rows")) {
                item.isGroup = true;
                if (!row.contains("repeat") || !row["repeat"].is_number_integer()) {
                    *error = "a group needs a whole number 'repeat'";
                    return false;
                }
                item.repetitions = row["repeat"].get<long>();
                if (!this->rows(row["rows"], depth + 1, &item.items, error)) return false;
            } else if (!layer(row, &item, error)) {
                return false;
            }
            items->push_back(std::move(item));
        }
        return true;
    }

private:
    // Returns the name itself the first time and then the first free numbered form: Ni, Ni, Ni
    // become Ni, Ni_2, Ni_3. A row already called Ni_2 is skipped over in the same way.
    std::string uniqueName(std::string name) {
        if (!used_.insert(name).second) {
            int copy = 2;
            while (!used_.insert(name + "_" + std::to_string(copy)).second) ++copy;
            name += "_" + std::to_string(copy);
        }
        return name;
    }

    bool layer(const json& row, sample::StackItem* item, std::string* error) {
        const std::string asked = row.value("name", std::string());
        // The name goes into the text as a layer name, so spaces, tabs and these punctuation marks
        // are refused, as is an empty name.
        if (asked.empty() || asked.find_first_of("|()#:{}[],\"'") != std::string::npos ||
            asked.find_first_of(" \t") != std::string::npos) {
            *error = "row '" + asked + "': a name is one word without | ( ) # : { } [ ] , or quotes";
            return false;
        }
        // Layers are keyed by name, so a repeated name would overwrite the earlier row's layer.
        // The messages below use the changed name too, such as "row Ni_2 thickness".
        item->name = uniqueName(asked);
        sample::Layer l;
        l.name = item->name;
        const json mat = row.value("material", json::object());
        const std::string formula = mat.value("formula", std::string());
        const std::string at = "row " + item->name;
        // An SLD is tried first, then a density, then the bare formula. With an SLD or a density
        // the formula may be empty, and a null density counts as absent.
        if (mat.contains("sld")) {
            sample::Material m;
            m.name = item->name;
            m.formula = formula;
            if (!readNumber(mat["sld"], at + " sld", &m.sld, error)) return false;
            if (mat.contains("isld") && !readNumber(mat["isld"], at + " isld", &m.isld, error)) return false;
            l.inlineMaterial = m;
        } else if (mat.contains("density") && !mat["density"].is_null()) {
            sample::Material m;
            m.name = item->name;
            m.formula = formula;
            if (!readNumber(mat["density"], at + " density", &m.massDensity, error)) return false;
            l.inlineMaterial = m;
        } else if (!formula.empty()) {
            l.materialName = formula;  // a formula or air, water, vacuum, at its own density
        } else {
            *error = at + ": a material needs a formula or an SLD";
            return false;
        }
        // An absent thickness or roughness is accepted and stays marked as not given.
        if (row.contains("thickness") && !readNumber(row["thickness"], at + " thickness", &l.thickness, error))
            return false;
        if (row.contains("roughness") && !readNumber(row["roughness"], at + " roughness", &l.roughness, error))
            return false;
        // The rows stand for a file's lines: the text lists the layers in their order.
        l.line = static_cast<int>(d_->layers.size()) + 1;
        d_->layers[item->name] = l;
        return true;
    }

    sample::Description* d_;
    std::set<std::string> used_;
};

}  // namespace

bool tableOfDescription(const sample::Description& description, json* table, std::string* why) {
    json rows;
    if (!TableReader(description).rows(description.stack, &rows, why)) return false;
    *table = {{"rows", rows}};
    // Works on copies, as the description is const. A scale that was not given is shown as 1.
    sample::Value scale = description.scale, background = description.background;
    if (!scale.given) scale.value = 1.0;
    (*table)["scale"] = number(scale);
    (*table)["background"] = number(background);
    return true;
}

bool textOfTable(const json& table, std::string* text, std::string* error) {
    if (!table.is_object() || !table.contains("rows")) {
        *error = "a table is an object with rows";
        return false;
    }
    sample::Description d;
    if (!TableWriter(&d).rows(table["rows"], 1, &d.stack, error)) return false;
    // The size test must come first, because front and back may not be called on an empty stack.
    if (d.stack.size() < 2 || d.stack.front().isGroup || d.stack.back().isGroup) {
        *error = "a sample needs a fronting medium first and a backing medium last, outside any group";
        return false;
    }
    if (table.contains("scale") && !readNumber(table["scale"], "scale", &d.scale, error)) return false;
    if (table.contains("background") && !readNumber(table["background"], "background", &d.background, error))
        return false;
    *text = sample::writeDescription(d, {});
    return true;
}

// When a request holds both forms, the table is used and the text ignored.
bool sampleTextOf(const json& sample, std::string* text, std::string* error) {
    if (!sample.is_object()) {
        *error = "sample must be {\"text\": YAML} or {\"table\": TABLE}";
        return false;
    }
    if (sample.contains("table")) return textOfTable(sample["table"], text, error);
    if (sample.contains("text") && sample["text"].is_string()) {
        *text = sample["text"].get<std::string>();
        return true;
    }
    *error = "sample must be {\"text\": YAML} or {\"table\": TABLE}";
    return false;
}

}  // namespace tessan::server
