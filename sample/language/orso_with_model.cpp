/*
 * Assembles an ORSO reflectivity file in memory: a header of commented YAML, then one line of
 * numbers per data point. Each OrsoColumn supplies both an entry of the header's column list and a
 * field in each row, so the two stay in the same order. The small functions at the end pair fixed
 * header text with the caller's numbers, and the caller chooses the columns and their order.
 */
#include "sample/language/orso_with_model.h"

#include "fit/problem/number_text.h"

namespace tessan::sample {

namespace {

// Shifts all lines by the same indent, so the nesting within the text survives. Blank lines are
// dropped.
void commented(const std::string& text, const std::string& indent, std::string* out) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos) *out += "# " + indent + text.substr(pos, end - pos) + "\n";
        pos = end + 1;
    }
}

// Inside '…', a quote is written twice.
std::string quoted(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}

}  // namespace

std::string orsoTextWithModel(const std::string& title, const std::string& probe,
                              const std::string& modelYaml, const std::vector<OrsoColumn>& columns) {
    // The title is escaped for its single quotes, but `probe` goes in bare and must be a plain
    // YAML word.
    std::string out =
        "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
        "# data_source:\n"
        "#   owner: {name: null, affiliation: null}\n"
        "#   experiment: {title: '" + quoted(title) + "', instrument: null, start_date: null, probe: " + probe + "}\n"
        "#   sample:\n"
        "#     name: null\n"
        "#     model:\n";
    // Six spaces put the model's top keys two columns deeper than `model:`, which makes them its
    // children.
    commented(modelYaml, "      ", &out);
    out += "#   measurement: {instrument_settings: null, data_files: []}\n"
           "# reduction:\n"
           "#   software: {name: tessan-host}\n"
           "# columns:\n";
    std::string names = "# #";
    for (const OrsoColumn& c : columns) {
        out += "# - " + c.header + "\n";
        names += " " + c.name;
    }
    out += names + "\n";
    // The first column sets the number of rows. Longer columns are cut and shorter ones filled
    // with 0: lengths 3 and 2 give three rows, the last with 0 in the second field.
    const size_t rows = columns.empty() ? 0 : columns[0].values.size();
    for (size_t i = 0; i < rows; ++i) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c) out += ' ';
            out += fit::numberText(i < columns[c].values.size() ? columns[c].values[i] : 0.0);
        }
        out += '\n';
    }
    return out;
}

OrsoColumn orsoQ(std::vector<double> q) {
    return {"{name: Qz, unit: 1/angstrom, physical_quantity: normal momentum transfer}", "Qz", std::move(q)};
}
OrsoColumn orsoR(std::vector<double> r) {
    return {"{name: R, unit: '', physical_quantity: specular reflectivity}", "R", std::move(r)};
}
OrsoColumn orsoRError(std::vector<double> sigma) {
    return {"{error_of: R, error_type: uncertainty, value_is: sigma}", "sR", std::move(sigma)};
}
OrsoColumn orsoQResolution(std::vector<double> sigma) {
    return {"{error_of: Qz, error_type: resolution, value_is: sigma}", "sQz", std::move(sigma)};
}
OrsoColumn orsoModel(std::vector<double> r) {
    return {"{name: R_model, unit: '', physical_quantity: model reflectivity}", "R_model", std::move(r)};
}

}  // namespace tessan::sample
