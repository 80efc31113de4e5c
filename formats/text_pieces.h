// Text handed to a stream in pieces of a fixed size: a writer appends to text() and
// calls pieceDone() after each row, so that a table of any length passes through one
// buffer of about kPieceBytes (64 KiB) instead of being built whole.
#ifndef TESSAN_FORMATS_TEXT_PIECES_H
#define TESSAN_FORMATS_TEXT_PIECES_H

#include <cstddef>
#include <ostream>
#include <string>

namespace tessan::cli {

class TextPieces {
public:
    static constexpr size_t kPieceBytes = 1 << 16;

    explicit TextPieces(std::ostream& out) : out_(out) { text_.reserve(kPieceBytes + 256); }
    TextPieces(const TextPieces&) = delete;
    TextPieces& operator=(const TextPieces&) = delete;
    // Whatever was appended and not yet handed on goes out.
    ~TextPieces() { finish(); }

    std::string& text() { return text_; }
    void pieceDone() {
        if (text_.size() >= kPieceBytes) finish();
    }
    void finish() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    std::ostream& out_;
    std::string text_;
};

}  // namespace tessan::cli

#endif
