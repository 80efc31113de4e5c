// Writes a Description back as the sample language's YAML, with new values where given:
// lengths in Å (`length_unit: angstrom`), every number with 17 significant digits so that
// reading the file back gives the same doubles, `vary`, `error` and `prior` kept.
#ifndef TESSAN_SAMPLE_LANGUAGE_DESCRIPTION_WRITER_H
#define TESSAN_SAMPLE_LANGUAGE_DESCRIPTION_WRITER_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sample/language/description.h"

namespace tessan::sample {

struct DescriptionEdits {
    // New values by the address of the Value in the description they replace.
    std::map<const Value*, Value> values;
    // New numbers of stack items (Å), by the item's address.
    std::map<const StackItem*, double> stackNumbers;
    // Written to the `parameters:` table, by name, in order.
    std::vector<std::pair<std::string, Value>> table;
};

std::string writeDescription(const Description& description, const DescriptionEdits& edits);

}  // namespace tessan::sample

#endif
