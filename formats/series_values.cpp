/*
 * Turns user input, ORSO headers and file names into the numbers that order a series. For a
 * header, orsoHeaderValue checks the format, headerYaml strips the comment signs, headerValue
 * walks the dotted key and scalarValue reads what it finds as a number or a timestamp. Timestamps
 * come out as absolute seconds, so relativeToFirstTimestamp has to run once over the whole series
 * afterwards. For names, SeriesNamePattern::compile checks the pattern once and valueOf then
 * applies it to each path. Failures return false or null with the reason in *error.
 */
#include "formats/series_values.h"

#include <re2/re2.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "formats/data_file.h"
#include "formats/number_text.h"

namespace tessan::cli {

namespace {

// The YAML of the first data set's header: the comment lines before the first line of
// numbers, each without its '#' and the one blank after it.
std::string headerYaml(const std::string& text) {
    std::istringstream lines(text);
    std::string line, yaml;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        // Stopping at the first data line keeps the headers of later data sets out of the YAML.
        if (line[start] != '#') break;
        size_t from = start + 1;
        // Only one blank goes, because any further ones are YAML indentation: "#   sample:"
        // becomes "  sample:" with two blanks left.
        if (from < line.size() && line[from] == ' ') ++from;
        yaml += line.substr(from) + '\n';
    }
    return yaml;
}

// "2023-11-29T10:12:45", optionally with a fraction of a second and Z or +HH:MM.
bool parseTimestamp(const std::string& text, double* seconds) {
    // consumed receives the length read so far through %n, which sscanf does not count among its
    // conversions; the skipped T or blank is not counted either, hence the 6.
    int year, month, day, hour, minute, consumed = 0;
    double second;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%*1[T ]%2d:%2d:%lf%n", &year, &month, &day, &hour,
                    &minute, &second, &consumed) != 6)
        return false;
    std::string zone = text.substr(static_cast<size_t>(consumed));
    double offset = 0;
    // No zone at all is read as UTC, just like Z.
    if (!zone.empty() && zone != "Z") {
        int zoneHours, zoneMinutes, rest = 0;
        char sign;
        // rest must reach the end of the zone, so that trailing text after +02:00 is refused.
        if (std::sscanf(zone.c_str(), "%c%2d:%2d%n", &sign, &zoneHours, &zoneMinutes, &rest) != 3 ||
            (sign != '+' && sign != '-') || static_cast<size_t>(rest) != zone.size())
            return false;
        // Local time runs ahead of UTC for a plus sign, so the offset is subtracted below:
        // 12:00:00+02:00 has offset 7200 and gives 10:00:00 UTC.
        offset = (sign == '+' ? 1 : -1) * (zoneHours * 3600.0 + zoneMinutes * 60.0);
    }
    // A second of 60 is let through for leap seconds; the negated form also refuses NaN, which %lf
    // can read.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        !(second >= 0 && second < 61))
        return false;
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC, so the result
    // does not depend on the machine's time zone.
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    *seconds = double(timegm(&time)) + second - offset;
    return true;
}

// Describes the node at which a key's path stopped, for the error message; keys that are not
// scalars are left out.
std::string keysOf(const YAML::Node& node) {
    std::string keys;
    if (node.IsMap()) {
        for (const auto& entry : node) {
            if (!entry.first.IsScalar()) continue;
            keys += (keys.empty() ? "" : ", ") + entry.first.Scalar();
        }
        return keys.empty() ? "no keys" : "keys " + keys;
    }
    if (node.IsSequence()) return "a list of " + std::to_string(node.size()) + " entries";
    return "a single value";
}

bool scalarValue(const YAML::Node& node, HeaderValue* value) {
    if (!node.IsScalar()) return false;
    const std::string& text = node.Scalar();
    // A number is tried first, and one that is not finite is refused without a try as a timestamp.
    if (parseNumber(text, &value->value)) return std::isfinite(value->value);
    if (parseTimestamp(text, &value->value)) {
        value->timestamp = true;
        return true;
    }
    return false;
}

bool headerValue(const YAML::Node& root, const std::string& source, const std::string& option,
                 const std::string& key, HeaderValue* value, std::string* error) {
    YAML::Node node = root;
    std::string path;
    size_t from = 0;
    // Each pass takes one part of the key. With "a.b", from goes 0, 2, 4 and the loop ends past
    // size 3; the <= lets an empty last part, as in "a.", be looked up and reported instead of
    // ignored.
    while (from <= key.size()) {
        const size_t dot = std::min(key.find('.', from), key.size());
        const std::string part = key.substr(from, dot - from);
        YAML::Node next;
        size_t index = 0;
        bool found = false;
        // A map is asked first, so a part made of digits can still be a map's key; only in a list
        // is it an index.
        if (node.IsMap() && node[part]) {
            next = node[part];
            found = true;
        } else if (node.IsSequence() && !part.empty() &&
                   part.find_first_not_of("0123456789") == std::string::npos && part.size() < 10 &&
                   (index = std::stoul(part)) < node.size()) {
            next = node[index];
            found = true;
        }
        // path still holds only the parts found so far, so the message shows both the missing part
        // and what exists at that place.
        if (!found) {
            *error = source + ": the ORSO header has no " + (path.empty() ? "" : path + ".") + part +
                     " for " + option + " " + key + " (" + (path.empty() ? "the header" : path) +
                     " has " + keysOf(node) + ")";
            return false;
        }
        node = next;
        path += (path.empty() ? "" : ".") + part;
        from = dot + 1;
    }
    // A quantity whose magnitude cannot be read falls through to the error below, since a map is
    // not a scalar.
    if (node.IsMap() && node["magnitude"] && scalarValue(node["magnitude"], value)) {
        if (node["unit"] && node["unit"].IsScalar()) value->unit = node["unit"].Scalar();
        return true;
    }
    if (scalarValue(node, value)) return true;
    *error = source + ": " + option + " " + key +
             " is not a number, a quantity {magnitude: ...} or a timestamp";
    return false;
}

}  // namespace

bool checkSeriesValueCount(const std::string& option, size_t values, size_t files,
                           std::string* error) {
    if (values == files) return true;
    *error = option + " gives " + std::to_string(values) + (values == 1 ? " value" : " values") +
             " for " + std::to_string(files) + (files == 1 ? " file" : " files") +
             "; give one per file, in the same order";
    return false;
}

bool orsoHeaderValue(const std::string& text, const std::string& source,
                     const std::string& option, const std::string& key, HeaderValue* value,
                     std::string* error) {
    // Checked before parsing, so a file of another format gets a message about its format and not
    // about YAML.
    if (detectDataFormat(source, text) != DataFormat::Orso) {
        *error = source + ": not an ORSO file; " + option + " reads the key from an ORSO header";
        return false;
    }
    // yaml-cpp reports bad syntax by throwing; it is turned into *error here. Its line count
    // starts at 0, hence the + 1.
    try {
        const YAML::Node root = YAML::Load(headerYaml(text));
        return headerValue(root, source, option, key, value, error);
    } catch (const YAML::Exception& e) {
        *error = source + ":" + std::to_string(e.mark.line + 1) + ": the ORSO header is not YAML: " +
                 e.msg;
        return false;
    }
}

void relativeToFirstTimestamp(std::vector<HeaderValue>* values) {
    double first = 0;
    // Tells "none seen yet" apart from a first timestamp that is itself 0.
    bool any = false;
    for (const HeaderValue& v : *values) {
        if (!v.timestamp) continue;
        // Times 100, 40 and 70 give first = 40 and become 60, 0 and 30.
        first = any ? std::min(first, v.value) : v.value;
        any = true;
    }
    for (HeaderValue& v : *values)
        if (v.timestamp) v.value -= first;
}

// Keeps RE2 out of the header. Quiet stops RE2 from logging a bad pattern, which compile reports
// itself.
struct SeriesNamePattern::Compiled {
    explicit Compiled(const std::string& pattern) : re(pattern, RE2::Quiet) {}
    RE2 re;
};

SeriesNamePattern::SeriesNamePattern(std::string option, std::string pattern,
                                     std::unique_ptr<Compiled> compiled)
    : option_(std::move(option)), pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

// Defined here because unique_ptr can delete Compiled only where the type is complete.
SeriesNamePattern::~SeriesNamePattern() = default;

std::unique_ptr<SeriesNamePattern> SeriesNamePattern::compile(const std::string& option,
                                                              const std::string& pattern,
                                                              std::string* error) {
    auto compiled = std::make_unique<Compiled>(pattern);
    if (!compiled->re.ok()) {
        *error = option + " '" + pattern + "': " + compiled->re.error();
        return nullptr;
    }
    // The group count is meaningful only for a pattern that compiled, so this follows the ok()
    // check. At most one group is what lets valueOf index its result by the count.
    if (compiled->re.NumberOfCapturingGroups() > 1) {
        *error = option + " '" + pattern +
                 "' has more than one group; put the value's digits in the one group, "
                 "(?:...) groups the rest";
        return nullptr;
    }
    // The constructor is private, which make_unique could not call.
    return std::unique_ptr<SeriesNamePattern>(
        new SeriesNamePattern(option, pattern, std::move(compiled)));
}

bool SeriesNamePattern::valueOf(const std::string& path, double* value, std::string* error) const {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // RE2 puts the whole match in entry 0 and the group in entry 1. The pieces point into name,
    // which therefore has to stay alive until text is copied.
    re2::StringPiece group[2];
    const int groups = compiled_->re.NumberOfCapturingGroups();
    if (!compiled_->re.Match(name, 0, name.size(), RE2::UNANCHORED, group, groups + 1)) {
        *error = path + ": the name does not match " + option_ + " '" + pattern_ + "'";
        return false;
    }
    // With groups 0 this is the whole match, with 1 the group: on "run_250K.dat" both \d+ and
    // _(\d+)K give "250".
    const std::string text(group[groups].data(), group[groups].size());
    if (!parseNumber(text, value) || !std::isfinite(*value)) {
        *error = path + ": " + option_ + " '" + pattern_ + "' matches '" + text + "', not a number";
        return false;
    }
    return true;
}

}  // namespace tessan::cli
