/*
 * Counts the processors open to this process, derives the thread range from them, and turns typed
 * text into a range-checked count with one shared refusal message.
 */
#include "fit/problem/count_limits.h"

#include <charconv>

#include <sched.h>

namespace tessan::fit {

int processorCount() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // If the mask cannot be read, one processor is assumed, which makes threadRange 1 to 4.
    if (sched_getaffinity(0, sizeof(mask), &mask) != 0) return 1;
    const int count = CPU_COUNT(&mask);
    return count > 0 ? count : 1;
}

CountRange threadRange() {
    return {1, static_cast<uint64_t>(kThreadsPerProcessor) * processorCount()};
}

std::string countOutOfRange(std::string_view name, CountRange range, std::string_view typed) {
    return std::string(name) + " must be a whole number from " + std::to_string(range.lowest) +
           " to " + std::to_string(range.highest) + ", not " + std::string(typed);
}

bool parseCount(std::string_view name, std::string_view text, CountRange range, uint64_t* value,
                std::string* error) {
    std::string_view digits = text;
    // from_chars accepts no leading plus, so one is removed; the message still quotes `text` with
    // it.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    uint64_t parsed = 0;
    const char* end = digits.data() + digits.size();
    const std::from_chars_result result = std::from_chars(digits.data(), end, parsed);
    // from_chars stops at the first character that is no digit: "1e5" parses as 1, and the test
    // against `end` refuses it.
    if (digits.empty() || digits.front() == '-' || result.ec != std::errc() || result.ptr != end ||
        parsed < range.lowest || parsed > range.highest) {
        *error = countOutOfRange(name, range, text);
        return false;
    }
    *value = parsed;
    return true;
}

}  // namespace tessan::fit
