/*
 * Reads and writes Igor Text, where a WAVES line names columns and the rows between BEGIN and END
 * hold their numbers. The reader goes line by line and keeps track of whether it has seen the
 * header, a WAVES line and its BEGIN; waves from successive blocks join one list, and an error
 * stops it with the source name and line number. The writer produces the same block form, quoting
 * names where needed, so its finite numbers and its waves come back through the reader in order.
 * Rows are written through TextPieces rather than straight to the stream.
 */
#include "formats/igor_text.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "formats/text_file.h"
#include "formats/text_pieces.h"
#include "formats/number_text.h"

namespace tessan::cli {

namespace {

// The case of line is ignored, but word must be given in capitals, since only line is converted.
// The character after the word must not be a letter or digit: "waves/D" matches WAVES, "ENDED"
// does not match END.
bool startsWithWord(const std::string& line, const std::string& word) {
    if (line.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(line[i])) != word[i]) return false;
    }
    return line.size() == word.size() ||
           !std::isalnum(static_cast<unsigned char>(line[word.size()]));
}

// Wave names after the flags: separated by white space or commas, 'quoted' when they
// hold other characters. No name holds a quote, which no host name may. False with the
// reason in *why.
bool parseWaveNames(const std::string& text, std::vector<std::string>* names, std::string* why) {
    // The loop header does not advance i; each branch must, or the loop would never end.
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
        } else if (c == '\'') {
            size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) {
                *why = "a quoted wave name has no closing quote";
                return false;
            }
            // For "'a b' c" the closing quote is at 4, so the name is the 3 characters from 1, "a
            // b", and the scan goes on after the quote.
            names->push_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // An unquoted name runs to the next separator or the end of the text.
            size_t end = text.find_first_of(" \t,", i);
            if (end == std::string::npos) end = text.size();
            std::string name = text.substr(i, end - i);
            if (name.find('\'') != std::string::npos) {
                *why = "the wave name " + name + " holds a quote";
                return false;
            }
            names->push_back(name);
            i = end;
        }
    }
    // A line with flags but no names is an error, as a block without columns could hold no data.
    if (names->empty()) *why = "WAVES names no waves";
    return !names->empty();
}

// "WAVES/D/O a b": the flags name the storage; only real numeric one-dimensional
// waves are data.
bool parseWavesLine(const std::string& line, std::vector<std::string>* names, std::string* why) {
    // The caller has already matched WAVES, so the flags start at position 5. In "WAVES/D/O a b"
    // they end at 9, which gives "/D/O" and leaves " a b" for the names.
    size_t flagsEnd = line.find_first_of(" \t", 5);
    if (flagsEnd == std::string::npos) flagsEnd = line.size();
    std::string flags = line.substr(5, flagsEnd - 5);
    std::istringstream flagList(flags);
    std::string flag;
    // Splitting "/D/O" gives an empty piece, "D" and "O". Flags not tested below are accepted and
    // ignored, so "N=5" passes while "N=(2,3)" is refused for its comma.
    while (std::getline(flagList, flag, '/')) {
        std::string upper = flag;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "T") {
            *why = "text waves are not numbers";
        } else if (upper == "C") {
            *why = "complex waves are not supported";
        } else if (upper.rfind("N=", 0) == 0 && upper.find(',') != std::string::npos) {
            *why = "multi-dimensional waves are not supported";
        }
        // An empty *why means no objection so far, so the caller must pass it in empty.
        if (!why->empty()) return false;
    }
    if (!parseWaveNames(line.substr(flagsEnd), names, why)) return false;
    return true;
}

bool fail(const std::string& sourceName, int line, const std::string& why, std::string* error) {
    *error = sourceName + ":" + std::to_string(line) + ": " + why;
    return false;
}

// Standard host names start with a letter and hold letters, digits and underscores.
bool isPlainName(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// The host's own spellings of the special values.
void appendIgorNumber(double value, std::string* text) {
    if (std::isnan(value)) {
        *text += "NaN";
    } else if (std::isinf(value)) {
        *text += value > 0 ? "INF" : "-INF";
    } else {
        appendNumber(value, text);
    }
}

// Writes one block without the IGOR line, which the caller writes once for the file. Each wave
// must have at least rows values.
void appendBlock(const std::vector<TableColumn>& waves, size_t rows, TextPieces& pieces) {
    // This reference is used again after every pieceDone, so text() must keep referring to the
    // same string.
    std::string& text = pieces.text();
    text += "WAVES/D";
    // A name that is not plain, such as one with a space, is put in quotes so that parseWaveNames
    // reads it back as one name.
    for (const TableColumn& wave : waves)
        text += '\t' + (isPlainName(wave.name) ? wave.name : "'" + wave.name + "'");
    text += "\nBEGIN\n";
    for (size_t row = 0; row < rows; ++row) {
        for (const TableColumn& wave : waves) {
            text += '\t';
            appendIgorNumber(wave.value(row), &text);
        }
        text += '\n';
        pieces.pieceDone();
    }
    text += "END\n";
}

}  // namespace

// Works on a local list and hands it over at the end, so *waves is untouched when the text is
// refused.
bool parseIgorText(const std::string& text, const std::string& sourceName,
                   std::vector<NamedColumn>* waves, std::string* error) {
    std::vector<NamedColumn> parsed;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    bool sawHeader = false;
    size_t blockStart = 0;  // first wave of the current block
    int blockLine = 0;      // line of its WAVES, 0 outside a block
    bool inData = false;
    while (std::getline(lines, raw)) {
        std::string line = trimmed(raw);
        ++lineNumber;
        if (line.empty()) continue;
        if (!sawHeader) {
            // The header must be in capitals, and blank lines before it are allowed.
            if (line != "IGOR")
                return fail(sourceName, lineNumber,
                            "not an Igor Text file: the first line is not IGOR", error);
            sawHeader = true;
        } else if (inData) {
            if (startsWithWord(line, "END")) {
                inData = false;
                // Marks the block as closed; otherwise the next WAVES would be taken for a second
                // one without a BEGIN.
                blockLine = 0;
                continue;
            }
            // Just the waves of this block count. If an earlier block held 2 and parsed now has 5,
            // blockStart is 2 and a row needs 3 numbers.
            size_t columns = parsed.size() - blockStart;
            std::istringstream tokens(line);
            std::string token;
            size_t count = 0;
            while (tokens >> token) {
                double value = 0.0;
                if (!parseNumber(token, &value))
                    return fail(sourceName, lineNumber, "not a number: '" + token + "'", error);
                // Surplus numbers are counted but not stored, which keeps the index in range and
                // lets the message below give the true count: 3 numbers for 2 waves.
                if (count < columns) parsed[blockStart + count].values.push_back(value);
                ++count;
            }
            if (count != columns) {
                return fail(sourceName, lineNumber,
                            std::to_string(count) + " numbers, but WAVES on line " +
                                std::to_string(blockLine) + " names " + std::to_string(columns) +
                                " waves",
                            error);
            }
        } else if (startsWithWord(line, "WAVES")) {
            // Two WAVES lines in a row would leave the first waves without data, so the first one
            // is reported by its line.
            if (blockLine != 0)
                return fail(sourceName, lineNumber,
                            "WAVES on line " + std::to_string(blockLine) + " has no BEGIN", error);
            std::vector<std::string> names;
            std::string why;
            if (!parseWavesLine(line, &names, &why))
                return fail(sourceName, lineNumber, why, error);
            // Taken before the new names are added, so it is the index of this block's first wave.
            blockStart = parsed.size();
            for (const std::string& name : names) parsed.push_back({name, {}});
            blockLine = lineNumber;
        } else if (line == "BEGIN") {
            // BEGIN must stand alone and in capitals, unlike WAVES and END, which match in any
            // case.
            if (blockLine == 0) return fail(sourceName, lineNumber, "BEGIN without WAVES", error);
            // Lines starting with X are passed over between blocks; within a block they would be
            // read as data and refused.
            inData = true;
        } else if (!startsWithWord(line, "X")) {
            return fail(sourceName, lineNumber, "expected WAVES, BEGIN or X, not '" + line + "'",
                        error);
        }
    }
    if (!sawHeader) return fail(sourceName, 1, "not an Igor Text file: it is empty", error);
    // The text ended within a block. The error points at its WAVES line, and inData tells whether
    // END or BEGIN is missing.
    if (blockLine != 0) {
        return fail(sourceName, blockLine, inData ? "the block has no END" : "WAVES has no BEGIN",
                    error);
    }
    *waves = std::move(parsed);
    return true;
}

// Without waves the output is just the IGOR line. The columns are written as one block, so they
// must share the length rows.
void writeIgorText(const std::vector<TableColumn>& waves, size_t rows, std::ostream& out) {
    TextPieces pieces(out);
    pieces.text() += "IGOR\n";
    if (!waves.empty()) appendBlock(waves, rows, pieces);
}

// Waves of equal length share one block, as a block's rows need a number for each wave. If any
// length differs, each wave gets its own: lengths 3 and 2 give a block of 3 rows and one of 2. The
// reader joins blocks, so both forms give back the same list.
std::string formatIgorText(const std::vector<NamedColumn>& waves) {
    bool sameLength = true;
    for (const NamedColumn& wave : waves)
        sameLength = sameLength && wave.values.size() == waves[0].values.size();
    std::ostringstream text;
    if (sameLength) {
        writeIgorText(borrowedColumns(waves), waves.empty() ? 0 : waves[0].values.size(), text);
        return text.str();
    }
    TextPieces pieces(text);
    pieces.text() += "IGOR\n";
    for (const NamedColumn& wave : waves)
        appendBlock({borrowedColumn(wave.name, wave.values)}, wave.values.size(), pieces);
    // pieces is still alive here, so it is finished by hand before the stream's text is taken.
    pieces.finish();
    return text.str();
}

}  // namespace tessan::cli
