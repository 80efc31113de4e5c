// The stack string of the sample language: media separated by '|', groups in parentheses
// repeated a whole number of times, nested as deep as the text goes:
//
//     air | SiO2 2 | 10 ( Fe 7 | Si 7 ) | Si
//
// An item is a NAME with an optional THICKNESS (the last whitespace-separated token, when
// it is a number, in the file's length unit), or [COUNT] '(' stack ')'. Nothing here knows
// what a name means; the parsed tree keeps every item's column for messages.
#ifndef TESSAN_SAMPLE_LANGUAGE_STACK_STRING_H
#define TESSAN_SAMPLE_LANGUAGE_STACK_STRING_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::sample {

struct StackItem {
    bool isGroup = false;
    std::string name;           // a medium's name (not a group)
    bool hasThickness = false;  // a medium written with a number after its name
    double thickness = 0.0;     // in the file's length unit
    long repetitions = 1;       // a group's copies, >= 1
    std::vector<StackItem> items;  // a group's contents
    int column = 1;             // where the item starts, from 1
};

// Groups nest at most this deep: deeper text is refused rather than recursed into.
inline constexpr int kMaxStackDepth = 32;

// Parses `text`; on failure *error says what is wrong and at which column (from 1).
// Refuses empty items, unbalanced parentheses, a count that is not a whole number >= 1
// (a negative count, which some readers take as a reversed group, included) and counts
// outside fit::kRepetitionRange.
bool parseStackString(std::string_view text, std::vector<StackItem>* items, std::string* error);

// The stack written back as text, each medium's number with 17 significant digits:
// `number` gives it (NaN: none); by default the item's own.
std::string stackText(const std::vector<StackItem>& items,
                      const std::function<double(const StackItem&)>& number = {});

}  // namespace tessan::sample

#endif
