// Reads a sample description from the YAML of the sample language, or from the header of
// an ORSO `.ort` data file (its `data_source.sample.model`). Nothing is printed: doubtful
// input becomes Description::warnings, bad input a `file:line: ...` message.
#ifndef TESSAN_SAMPLE_LANGUAGE_DESCRIPTION_READER_H
#define TESSAN_SAMPLE_LANGUAGE_DESCRIPTION_READER_H

#include <string>
#include <string_view>

#include "sample/language/description.h"

namespace tessan::sample {

// A sample file (or an ORSO header) is read whole up to this size.
inline constexpr size_t kMaxSampleTextBytes = 16u << 20;

// `text` is the YAML of a sample; `source` names it in messages.
bool readDescription(std::string_view text, const std::string& source, Description* description,
                     std::string* error);

// What an ORSO header says beside the model: the probe (`neutron`, `x-ray`), if any.
struct HeaderFacts {
    std::string probe;
};

// A file ending in `.ort` (or starting with ORSO's first line) is read as a data file whose
// header holds the model; any other file as the sample language's YAML.
bool readDescriptionFile(const std::string& path, Description* description, HeaderFacts* facts,
                         std::string* error);

// The same for text already in memory (`source` names it; `.ort` chooses the header form).
bool readDescriptionText(std::string_view text, const std::string& source,
                         Description* description, HeaderFacts* facts, std::string* error);

}  // namespace tessan::sample

#endif
