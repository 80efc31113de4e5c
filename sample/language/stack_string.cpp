/*
 * Parses a stack string such as `Si | 5 (Ni 70 | Ti 30) | Fe` into a tree of StackItem and writes
 * such a tree back as text. parseStack reads items separated by '|', and parseItem calls it again
 * for the inside of a group, so the recursion follows the brackets. Both share one position that
 * only moves forward. The first failure sets the message and its `false` passes up through all
 * levels.
 */
#include "sample/language/stack_string.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "fit/problem/count_limits.h"
#include "fit/problem/number_text.h"

namespace tessan::sample {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A whole token that is a finite number, as strtod reads it.
bool readNumber(std::string_view token, double* value) {
    if (token.empty()) return false;
    // strtod needs a terminated string, which a view into the middle of the text is not.
    std::string text(token);
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Requiring the end of the token turns down `70nm`; the finite test turns down `inf`, `nan`
    // and overflows such as `1e999`.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Good for one parse, as the position is never reset. It keeps only a view, so the text must
// outlive it.
class Parser {
public:
    Parser(std::string_view text, std::string* error) : text_(text), error_(error) {}

    bool parseAll(std::vector<StackItem>* items) {
        if (!parseStack(items, 0)) return false;
        // parseStack stops without error at the end or at a ')' it leaves unread. At the top level
        // no group is open, so anything left is a stray bracket.
        if (pos_ < text_.size()) return fail("')' without its '('", pos_);
        return true;
    }

private:
    bool fail(const std::string& what, size_t at) {
        *error_ = "column " + std::to_string(at + 1) + ": " + what;
        return false;
    }
    void skipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    }

    // Needs at least one item, and one more after each '|'. Empty text, `()` and `Si |` therefore
    // all fail as an empty item.
    bool parseStack(std::vector<StackItem>* items, int depth) {
        for (;;) {
            StackItem item;
            if (!parseItem(&item, depth)) return false;
            items->push_back(std::move(item));
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == '|') {
                ++pos_;
                continue;
            }
            return true;
        }
    }

    // Text up to the next '|', '(' or ')'.
    std::string_view takeWord() {
        size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '|' && text_[pos_] != '(' &&
               text_[pos_] != ')')
            ++pos_;
        std::string_view word = text_.substr(start, pos_ - start);
        while (!word.empty() && isSpace(word.back())) word.remove_suffix(1);
        return word;
    }

    bool parseItem(StackItem* item, int depth) {
        skipSpace();
        const size_t start = pos_;
        item->column = static_cast<int>(start + 1);
        std::string_view word = takeWord();
        if (pos_ < text_.size() && text_[pos_] == '(') {
            // Checked before descending, so the limit also bounds the recursion on deeply nested
            // input.
            if (depth + 1 > kMaxStackDepth)
                return fail("groups nested more than " + std::to_string(kMaxStackDepth) + " deep",
                            pos_);
            item->isGroup = true;
            if (!word.empty()) {
                uint64_t count = 0;
                std::string why;
                if (!fit::parseCount("a group's count", word, fit::kRepetitionRange, &count, &why)) {
                    if (word.front() == '-') why += " (a negative count does not reverse a group)";
                    return fail(why, start);
                }
                item->repetitions = static_cast<long>(count);
            }
            ++pos_;
            if (!parseStack(&item->items, depth + 1)) return false;
            skipSpace();
            // Reported at the start of the group, including its count, rather than at the end of
            // the text where the bracket was missed.
            if (pos_ >= text_.size() || text_[pos_] != ')')
                return fail("'(' without its ')'", start);
            ++pos_;
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] != '|' && text_[pos_] != ')')
                return fail("text after a group's ')' (environments 'in X' are not read)", pos_);
            return true;
        }
        if (word.empty()) return fail("an empty item", start);
        // The last token is the thickness when it is a number.
        size_t split = word.find_last_of(" \t\r\n");
        double thickness = 0.0;
        if (split != std::string_view::npos && readNumber(word.substr(split + 1), &thickness)) {
            std::string_view name = word.substr(0, split);
            while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
            item->name = std::string(name);
            item->hasThickness = true;
            item->thickness = thickness;
        } else {
            item->name = std::string(word);
        }
        return true;
    }

    std::string_view text_;
    std::string* error_;
    size_t pos_ = 0;
};

}  // namespace

bool parseStackString(std::string_view text, std::vector<StackItem>* items, std::string* error) {
    // Old content is dropped first. After a failure the list still holds the top-level items
    // completed before the error.
    items->clear();
    return Parser(text, error).parseAll(items);
}

// When `number` is set it alone decides the thickness, and NAN leaves it out; otherwise the item's
// own is used. It is not called for groups, and it receives the caller's own items by reference,
// so it may look them up by address.
std::string stackText(const std::vector<StackItem>& items,
                      const std::function<double(const StackItem&)>& number) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        const StackItem& item = items[i];
        if (i > 0) text += " | ";
        if (item.isGroup) {
            // A count of 1 is left out: five repeats give `5 (Ni 70 | Ti 30)`, one gives `(Ni 70 |
            // Ti 30)`.
            if (item.repetitions != 1) text += std::to_string(item.repetitions) + " ";
            text += "(" + stackText(item.items, number) + ")";
            continue;
        }
        text += item.name;
        const double value = number ? number(item) : item.hasThickness ? item.thickness : NAN;
        if (!std::isnan(value)) text += " " + fit::numberText(value);
    }
    return text;
}

}  // namespace tessan::sample
