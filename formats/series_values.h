// Where each curve of a series gets its series value (a time, a temperature, a field):
// from a list typed by the user, from a key of an ORSO file's header, or from the
// file's name by a regular expression. Every front end (the command line, a fit
// description's `series:`) calls these, so they refuse the same input in the same words;
// `option` is how the front end spells the setting (--series-key, key).
#ifndef TESSAN_FORMATS_SERIES_VALUES_H
#define TESSAN_FORMATS_SERIES_VALUES_H

#include <memory>
#include <string>
#include <vector>

namespace tessan::cli {

// One value per file, or "OPTION gives 3 values for 4 files".
bool checkSeriesValueCount(const std::string& option, size_t values, size_t files,
                           std::string* error);

// A value of an ORSO header: a number, a quantity {magnitude: 10.5, unit: K} (its
// magnitude), or a timestamp (2023-11-29T10:12:45, UTC unless it carries an offset), in
// seconds since 1970.
struct HeaderValue {
    double value = 0;
    bool timestamp = false;
    std::string unit;  // a quantity's, empty otherwise
};

// The value at `key`, a dotted path into the header of the file's first data set
// (data_source.sample.sample_parameters.temperature; a number picks an entry of a
// list: data_source.measurement.data_files.0.timestamp). Refused: a file that is not
// ORSO text, a header that is not YAML, a path absent from the header (the message
// lists the keys where the path stops), and a value that is not a number, a quantity
// or a timestamp. Errors start with "SOURCE: ".
bool orsoHeaderValue(const std::string& text, const std::string& source,
                     const std::string& option, const std::string& key, HeaderValue* value,
                     std::string* error);

// Timestamps as seconds after the earliest of them, so that a kinetic run's axis
// starts at 0; other values stay.
void relativeToFirstTimestamp(std::vector<HeaderValue>* values);

// A regular expression matched against a file's name (without its folder), in time
// linear in the name whatever the pattern. The value is the text of its first
// parenthesised group, or of the whole match when it has none, read as a number.
class SeriesNamePattern {
public:
    // False with "OPTION 'RE': why" for a pattern that does not compile or has more
    // than one group.
    static std::unique_ptr<SeriesNamePattern> compile(const std::string& option,
                                                      const std::string& pattern,
                                                      std::string* error);
    ~SeriesNamePattern();

    // "PATH: the name does not match OPTION 'RE'", or "... matches 'abc', not a
    // number".
    bool valueOf(const std::string& path, double* value, std::string* error) const;

private:
    struct Compiled;
    SeriesNamePattern(std::string option, std::string pattern, std::unique_ptr<Compiled> compiled);
    std::string option_, pattern_;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace tessan::cli

#endif
