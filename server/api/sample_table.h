// A sample as the workbench's table shows it: one row per medium, beam side first (name,
// material as a formula with a mass density or as an SLD, thickness, roughness), rows
// grouped where the stack repeats a group, and the film's scale and background. Every
// number is {value, vary, lower, upper} (or {expression}) in the units of the sample
// language's description: Å, g/cm³, 1e-6 Å⁻².
//
// The table is read from a description and written back as one: text -> table when the
// page shows a file, table -> text after every edit in the table. Descriptions the table
// cannot show (mixtures, sub-stacks, profiles by function) give no table and say why;
// the page then edits them as text.
#ifndef TESSAN_SERVER_API_SAMPLE_TABLE_H
#define TESSAN_SERVER_API_SAMPLE_TABLE_H

#include <string>

#include <nlohmann/json.hpp>

#include "sample/language/description.h"

namespace tessan::server {

// The table of `description`; false with why it cannot be one.
bool tableOfDescription(const sample::Description& description, nlohmann::json* table,
                        std::string* why);

// The sample-language text of a table; false with the message for a malformed table.
bool textOfTable(const nlohmann::json& table, std::string* text, std::string* error);

// The text of a request's sample, {"text": YAML} or {"table": TABLE}; false with the
// message.
bool sampleTextOf(const nlohmann::json& sample, std::string* text, std::string* error);

}  // namespace tessan::server

#endif
