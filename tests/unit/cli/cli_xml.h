// A strict reader of the XML subset an SVG file uses, for tests: one root element,
// attributes in quotes, the five predefined entities and character references,
// comments and a leading declaration. Anything else is an error, as in a browser.
#ifndef TESSAN_TESTS_UNIT_CLI_XML_H
#define TESSAN_TESTS_UNIT_CLI_XML_H

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xmltest {

// A node owns its children, so the plain pointers that all() returns are good only while the root
// is alive.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<Element>> children;
    // Pieces around children are joined: <a>x<b/>y</a> gives "xy" for a.
    std::string text;  // all character data directly inside, entities resolved

    // Every element of this name in the subtree, in document order.
    std::vector<const Element*> all(const std::string& wanted) const {
        std::vector<const Element*> found;
        collect(wanted, &found);
        return found;
    }
    // An absent attribute and an empty one both give "". Look in attributes where the difference
    // matters.
    std::string attribute(const std::string& key) const {
        auto it = attributes.find(key);
        return it == attributes.end() ? "" : it->second;
    }

private:
    // Adds the element before its children, which gives document order. The element that all() is
    // called on is therefore included when its own name matches.
    void collect(const std::string& wanted, std::vector<const Element*>* found) const {
        if (name == wanted) found->push_back(this);
        for (const auto& child : children) child->collect(wanted, found);
    }
};

// A recursive descent parser with i_ as its one cursor. Each step moves i_ past what it has read,
// and a failure travels up as a null pointer. document() does not reset the cursor, so a Reader
// serves for one call.
class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    // The root element, or null with the reason and offset in error().
    std::unique_ptr<Element> document() {
        skipSpace();
        if (starts("<?xml")) {
            size_t end = s_.find("?>", i_);
            if (end == std::string::npos) return fail("unterminated declaration");
            i_ = end + 2;
        }
        skipMisc();
        std::unique_ptr<Element> root = element();
        if (!root) return nullptr;
        skipMisc();
        // Just space and comments may follow the root, so a second root element ends here.
        if (i_ != s_.size()) return fail("content after the root element");
        return root;
    }
    const std::string& error() const { return error_; }

private:
    // Keeps the first reason, which is the one nearest the fault, and returns null so that callers
    // can write return fail(...). The offset is where the cursor stood: for a bad attribute value,
    // at its opening quote.
    std::unique_ptr<Element> fail(const std::string& why) {
        if (error_.empty()) error_ = why + " at offset " + std::to_string(i_);
        return nullptr;
    }
    // compare() clips at the end of the text, so a prefix longer than the rest is simply unequal.
    // It throws if i_ is past the end, so the cursor may reach s_.size() but not exceed it.
    bool starts(const char* text) const {
        return s_.compare(i_, std::char_traits<char>::length(text), text) == 0;
    }
    // The cast matters because isspace is undefined for negative values, which bytes of UTF-8 text
    // have where char is signed.
    void skipSpace() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    void skipMisc() {
        for (skipSpace(); starts("<!--"); skipSpace()) {
            size_t end = s_.find("-->", i_);
            i_ = end == std::string::npos ? s_.size() : end + 3;
        }
    }
    // Returns an empty string, with the cursor unmoved, when no name character is there. The
    // callers turn that into an error.
    std::string name() {
        size_t start = i_;
        while (i_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                s_[i_] == '_' || s_[i_] == ':' || s_[i_] == '.')) {
            ++i_;
        }
        return s_.substr(start, i_ - start);
    }
    // Resolves entities in character data or an attribute value; false on a bare & or <.
    bool decode(const std::string& raw, std::string* out) {
        for (size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '<') return false;
            if (raw[k] != '&') {
                *out += raw[k];
                continue;
            }
            size_t semi = raw.find(';', k);
            if (semi == std::string::npos) return false;
            // For "&amp;" at k = 0, semi is 4 and the entity is the three characters from 1,
            // "amp". Setting k to semi then lets the loop step past the semicolon.
            std::string entity = raw.substr(k + 1, semi - k - 1);
            static const std::map<std::string, char> named = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            if (named.count(entity)) {
                *out += named.at(entity);
            } else if (entity.size() > 1 && entity[0] == '#') {
                *out += '?';  // a character reference; its value does not matter here
            } else {
                return false;
            }
            k = semi;
        }
        return true;
    }
    // Expects the cursor on '<' and, on success, leaves it just behind the element's last '>'.
    std::unique_ptr<Element> element() {
        if (!starts("<")) return fail("expected an element");
        ++i_;
        auto node = std::make_unique<Element>();
        node->name = name();
        if (node->name.empty()) return fail("element without a name");
        for (;;) {
            skipSpace();
            if (starts("/>")) {
                i_ += 2;
                return node;
            }
            if (starts(">")) {
                ++i_;
                break;
            }
            std::string key = name();
            // Also reached at the end of the text, where name() is empty, so an unfinished tag
            // cannot keep the loop running.
            if (key.empty()) return fail("bad attribute in <" + node->name + ">");
            skipSpace();
            if (!starts("=")) return fail("attribute " + key + " without a value");
            ++i_;
            skipSpace();
            // The 0 stands for the end of the text and falls into the unquoted error.
            char quote = i_ < s_.size() ? s_[i_] : 0;
            if (quote != '"' && quote != '\'') return fail("unquoted attribute " + key);
            // Only the same kind of quote closes the value, so the other kind may occur inside it.
            size_t end = s_.find(quote, i_ + 1);
            if (end == std::string::npos) return fail("unterminated attribute " + key);
            std::string value;
            if (!decode(s_.substr(i_ + 1, end - i_ - 1), &value))
                return fail("bad character in attribute " + key);
            // emplace does not replace an existing key, and its false marks the second use of a
            // name.
            if (!node->attributes.emplace(key, value).second)
                return fail("duplicate attribute " + key);
            i_ = end + 1;
        }
        for (;;) {
            size_t next = s_.find('<', i_);
            if (next == std::string::npos) return fail("<" + node->name + "> is not closed");
            if (!decode(s_.substr(i_, next - i_), &node->text)) return fail("bad character data");
            i_ = next;
            // Comments and end tags are tested before recursing, because element() would take
            // their '<' as a start tag and find no name. Other markup, such as <![CDATA[, ends in
            // that error.
            if (starts("<!--")) {
                skipMisc();
            } else if (starts("</")) {
                i_ += 2;
                if (name() != node->name)
                    return fail("mismatched end tag for <" + node->name + ">");
                skipSpace();
                if (!starts(">")) return fail("bad end tag");
                ++i_;
                return node;
            } else {
                std::unique_ptr<Element> child = element();
                // The inner call has already set the reason, so null is passed on as it is.
                if (!child) return nullptr;
                node->children.push_back(std::move(child));
            }
        }
    }

    // A copy, so the text given to the constructor need not outlive the reader.
    const std::string s_;
    size_t i_ = 0;
    std::string error_;
};

}  // namespace xmltest

#endif
