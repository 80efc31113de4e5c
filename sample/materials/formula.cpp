// Chemical formulas: element symbols (case-sensitive), isotopes in brackets, decimal
// counts and nested groups in parentheses.
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "sample/materials/element_lookup.h"
#include "sample/materials/material_sld.h"
#include "sample/materials/physical_constants.h"

namespace tessan::sample {

namespace {

// Long enough for any real formula; keeps the messages that quote it readable.
constexpr size_t kMaxFormulaLength = 256;
// Ca(OH)2 needs one level; a little more costs nothing.
constexpr int kMaxGroupDepth = 8;

// Plain ASCII ranges, independent of the locale; bytes of a multi-byte character match none of the
// three.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Merges equal nuclides and keeps the order of first appearance: CH3OH gives C 1, H 3 + 1 = 4, O
// 1. Natural H and D stay separate because their mass numbers differ.
void addPart(std::vector<FormulaPart>* parts, FormulaPart part) {
    for (FormulaPart& existing : *parts) {
        if (existing.atomicNumber == part.atomicNumber && existing.massNumber == part.massNumber) {
            existing.count += part.count;
            return;
        }
    }
    parts->push_back(part);
}

// A recursive descent reader with one position, pos_, that moves forward through the text. Each
// group collects its parts in a list of its own, which is scaled and then merged into the
// enclosing one. An instance reads once, since pos_ is not reset, and the text must outlive it.
class FormulaReader {
public:
    explicit FormulaReader(std::string_view text) : text_(text) {}

    bool read(std::vector<FormulaPart>* parts, std::string* error) {
        if (text_.empty()) return fail(0, "is empty", error);
        if (text_.size() > kMaxFormulaLength) {
            return fail(kMaxFormulaLength, "is longer than " + std::to_string(kMaxFormulaLength) +
                                               " characters", error);
        }
        if (!readSequence(0, parts, error)) return false;
        // readSequence stops only at the end or at a ')', so at the outermost level any text left
        // over starts with an unmatched ')'.
        if (pos_ < text_.size()) return fail(pos_, "has ')' without a matching '('", error);
        return true;
    }

private:
    bool more() const { return pos_ < text_.size(); }
    // The '\0' at the end lets callers compare the next character without a bounds check of their
    // own.
    char peek() const { return more() ? text_[pos_] : '\0'; }

    // Items up to the end or to the ')' that closes the enclosing group.
    bool readSequence(int depth, std::vector<FormulaPart>* parts, std::string* error) {
        while (more() && peek() != ')') {
            const size_t start = pos_;
            const char c = peek();
            if (c == '(') {
                // Also bounds the recursion: the outermost sequence has depth 0, so eight nested
                // groups are read and a ninth '(' is refused.
                if (depth == kMaxGroupDepth) {
                    return fail(start, "nests groups deeper than " +
                                           std::to_string(kMaxGroupDepth) + " levels", error);
                }
                ++pos_;
                std::vector<FormulaPart> inner;
                if (!readSequence(depth + 1, &inner, error)) return false;
                // The inner call returned at a ')' or at the end of the text. The end is tested
                // first, so "Ca(" is reported as unclosed rather than as an empty group.
                if (!more()) return fail(start, "has '(' without a matching ')'", error);
                if (inner.empty()) return fail(start, "has an empty group '()'", error);
                ++pos_;
                double count = 1;
                if (!readCount(&count, error)) return false;
                // In Ca(OH)2 the inner O 1 and H 1 become O 2 and H 2 before they join Ca 1.
                for (FormulaPart part : inner) {
                    part.count *= count;
                    addPart(parts, part);
                }
            } else if (isUpper(c)) {
                FormulaPart part{0, 0, 1};
                if (!readNuclide(&part, error) || !readCount(&part.count, error)) return false;
                addPart(parts, part);
            } else if (isDigit(c) || c == '.') {
                return fail(start, "has a count that follows no element or group", error);
            } else if (isLower(c)) {
                return fail(start, "has an element symbol that does not start with a capital letter",
                            error);
            } else if (c == '[') {
                return fail(start, "has an isotope '[' that follows no element", error);
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                // The cast above is needed because std::isspace is undefined for negative char
                // values.
                return fail(start, "has a space", error);
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                // Kept apart from the next case, which would quote a single byte of a multi-byte
                // character in the message.
                return fail(start, "has a character that is not ASCII", error);
            } else {
                return fail(start, std::string("has an unexpected character '") + c + "'", error);
            }
        }
        return true;
    }

    bool readNuclide(FormulaPart* part, std::string* error) {
        const size_t start = pos_;
        // A lowercase letter always joins the capital before it: "Co" is cobalt, while "CO" is
        // read as carbon and then oxygen.
        size_t length = 1 + (pos_ + 1 < text_.size() && isLower(text_[pos_ + 1]));
        const std::string_view symbol = text_.substr(pos_, length);
        pos_ += length;
        // Handled before the element lookup, as D and T stand for hydrogen with mass number 2 or
        // 3.
        if (symbol == "D" || symbol == "T") {
            *part = {1, symbol == "D" ? 2 : 3, 1};
            if (peek() == '[') {
                return fail(start, "writes " + std::string(symbol) +
                                       ", already an isotope of H, with a mass number", error);
            }
            return true;
        }
        const ElementRecord* element = findElement(symbol);
        if (element == nullptr) {
            if (symbol == "Hx") {
                return fail(start,
                            "has Hx (exchangeable hydrogen), which is not supported: write H, or D "
                            "where it exchanges with heavy water", error);
            }
            return fail(start, "has an unknown element \"" + std::string(symbol) + "\"", error);
        }
        part->atomicNumber = element->atomicNumber;
        if (peek() != '[') return true;
        const size_t open = pos_++;
        int massNumber = 0;
        const char* first = text_.data() + pos_;
        const char* last = text_.data() + text_.size();
        auto [end, status] = std::from_chars(first, last, massNumber);
        // Steps past the digits, so that the peek() below sees the character that should be ']'.
        pos_ += end - first;
        // from_chars would accept a minus sign, hence the isDigit test; it comes last so that
        // *first is not read when the text ends at '['. A number too large for int fails through
        // `status`.
        if (status != std::errc() || end == first || peek() != ']' || !isDigit(*first)) {
            return fail(open, "has an isotope not written as a mass number in brackets, "
                              "such as Fe[57]", error);
        }
        ++pos_;
        if (findIsotope(part->atomicNumber, massNumber) == nullptr) {
            return fail(start, "has an unknown isotope " +
                                   std::string(text_.substr(start, pos_ - start)), error);
        }
        part->massNumber = massNumber;
        return true;
    }

    // An optional count: digits with an optional decimal part, or a decimal part alone.
    bool readCount(double* count, std::string* error) {
        const size_t start = pos_;
        while (more() && (isDigit(peek()) || peek() == '.')) ++pos_;
        // No count is not an error: *count keeps the 1 the caller put there.
        if (pos_ == start) return true;
        const std::string_view digits = text_.substr(start, pos_ - start);
        const char* end = digits.data() + digits.size();
        double value = 0;
        // The loop above also collects repeated dots: for "1.2.3" the conversion stops at the
        // second one, and stop != end rejects it. ".5" is read as 0.5.
        auto [stop, status] = std::from_chars(digits.data(), end, value, std::chars_format::fixed);
        if (status != std::errc() || stop != end) {
            return fail(start, "has a count that is not a number: " + std::string(digits), error);
        }
        // Refuses "Si0", so every part of a parsed formula has a positive count.
        if (!(value > 0) || !std::isfinite(value)) {
            return fail(start, "has a count that is not positive: " + std::string(digits), error);
        }
        *count = value;
        return true;
    }

    // Columns from 1; a formula is ASCII up to the first error, so bytes are characters.
    bool fail(size_t position, const std::string& what, std::string* error) const {
        if (error) {
            *error = "formula \"" + std::string(text_) + "\" " + what + " (column " +
                     std::to_string(position + 1) + ")";
        }
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// Parses into a local list, so *formula is unchanged on failure. `error` may be null, as in
// findCommonMaterial. A successful parse yields at least one part.
bool parseFormula(std::string_view text, Formula* formula, std::string* error) {
    std::vector<FormulaPart> parts;
    if (!FormulaReader(text).read(&parts, error)) return false;
    formula->text = std::string(text);
    formula->parts = std::move(parts);
    return true;
}

double formulaMass(const Formula& formula) {
    double grams = 0;
    for (const FormulaPart& part : formula.parts) {
        grams += part.count * nuclideMass(part.atomicNumber, part.massNumber);
    }
    return grams;
}

// SiO2 at 2.20 g/cm^3 weighs about 60.08 g/mol, which gives about 0.022 formula units per Å^3. The
// formula must have parts, or the division is by a mass of zero.
double numberDensityFromMass(const Formula& formula, double gramsPerCm3) {
    constexpr double kCubicAngstromsPerCm3 = 1e24;
    return gramsPerCm3 * kAvogadroPerMol / formulaMass(formula) / kCubicAngstromsPerCm3;
}

}  // namespace tessan::sample
