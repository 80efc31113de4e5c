// The data of an Igor Text file: its first waves, in order, are Q R [dR [dQ]].
#include "formats/igor_text.h"
#include "formats/raw_columns.h"

namespace tessan::cli {

// On failure raw may already hold some columns, because each wave is stored as soon as its length
// has been checked; callers should use it only after true.
bool readIgorTextData(const std::string& text, const std::string& sourceName, RawColumns* raw,
                      std::string* error) {
    std::vector<NamedColumn> waves;
    if (!parseIgorText(text, sourceName, &waves, error)) return false;
    if (waves.size() < 2) {
        *error = sourceName + ": needs at least two waves, Q and R; it holds " +
                 std::to_string(waves.size());
        return false;
    }
    // Surplus waves are dropped before the lengths are compared, so a fifth wave of another length
    // does no harm.
    if (waves.size() > kColumns) waves.resize(kColumns);
    for (size_t w = 0; w < waves.size(); ++w) {
        const NamedColumn& wave = waves[w];
        if (wave.values.size() != waves[0].values.size()) {
            *error = sourceName + ": wave '" + wave.name + "' has " +
                     std::to_string(wave.values.size()) + " points, but '" + waves[0].name +
                     "' has " + std::to_string(waves[0].values.size());
            return false;
        }
        raw->columns[w] = wave.values;
    }
    // The parsed waves carry no line numbers, so each point gets 0.
    raw->lines.assign(waves[0].values.size(), 0);
    return true;
}

}  // namespace tessan::cli
