/*
 * Turns a sample's call into one flat string of bytes and back. The reader takes the fields in the
 * order the writer appends them, with no tags between, so a field added or moved on one side needs
 * the same change on the other. Numbers are copied as they lie in memory, 8 bytes each in the
 * machine's own byte order. Lengths are checked against the bytes left before they are used.
 */
#include "cli/modules/sample_call_codec.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace tessan::cli {

namespace {

class Writer {
public:
    void number(uint64_t n) { raw(&n, sizeof n); }
    void real(double v) { raw(&v, sizeof v); }
    void text(const std::string& s) {
        // The length goes first: a name of 3 characters takes 8 + 3 = 11 bytes.
        number(s.size());
        bytes_.append(s);
    }
    void optionalReal(const std::optional<double>& v) {
        // A flag of 0 or 1 comes first, so an unset value takes 8 bytes, a set one 16, and unset
        // stays distinct from 0.0.
        number(v.has_value());
        if (v) real(*v);
    }
    std::string take() { return std::move(bytes_); }

private:
    void raw(const void* p, size_t n) { bytes_.append(static_cast<const char*>(p), n); }
    std::string bytes_;
};

class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool number(uint64_t* n) { return raw(n, sizeof *n); }
    bool real(double* v) { return raw(v, sizeof *v); }
    // A count of items of at least `itemSize` bytes each that the rest can hold.
    bool count(size_t itemSize, size_t* n) {
        // Dividing what is left, rather than multiplying the count, cannot overflow. With 40 bytes
        // left and items of 8, a count of 6 is refused before a vector is resized to it.
        uint64_t value;
        if (!number(&value) || value > (bytes_.size() - at_) / itemSize) return false;
        *n = static_cast<size_t>(value);
        return true;
    }
    bool text(std::string* s) {
        size_t n;
        if (!count(1, &n)) return false;
        s->assign(bytes_, at_, n);
        at_ += n;
        return true;
    }
    bool optionalReal(std::optional<double>* v) {
        uint64_t present;
        if (!number(&present) || present > 1) return false;
        v->reset();
        if (present == 0) return true;
        double value;
        if (!real(&value)) return false;
        *v = value;
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    bool raw(void* p, size_t n) {
        if (bytes_.size() - at_ < n) return false;
        std::memcpy(p, bytes_.data() + at_, n);
        at_ += n;
        return true;
    }
    // A reference to the caller's string, which must outlive the reader.
    const std::string& bytes_;
    // Stays at or below bytes_.size(), so the subtractions for what is left cannot wrap.
    size_t at_ = 0;
};

// The host side's optional numbers, in one order for both directions.
template <class Side>
auto sideNumbers(Side& s) {
    return std::array{&s.qOffset,    &s.dQ,     &s.dQPercent, &s.qMin,        &s.qMax,
                      &s.thetaOffset, &s.dTheta, &s.beamWidth, &s.sampleLength};
}

}  // namespace

std::string encodeSampleCall(const SampleCall& call) {
    Writer w;
    w.text(call.function);
    w.number(call.coefficients.size());
    for (double c : call.coefficients) w.real(c);
    w.number(call.globals.size());
    for (const auto& [name, value] : call.globals) {
        w.text(name);
        w.real(value);
    }
    for (const std::optional<double>* v : sideNumbers(call.hostSide)) w.optionalReal(*v);
    const std::optional<fit::Resolution>& resolution = call.hostSide.resolution;
    // 0 means no resolution, so the enum's value 0 goes out as 1 and its value 1 as 2.
    w.number(resolution ? 1 + static_cast<uint64_t>(*resolution) : 0);
    w.number(call.xray);
    w.number(call.warnings.size());
    for (const std::string& warning : call.warnings) w.text(warning);
    w.text(call.text);
    return w.take();
}

bool decodeSampleCall(const std::string& bytes, SampleCall* call) {
    Reader r(bytes);
    // Filled aside and moved out at the end, so a false return leaves *call as it was.
    SampleCall c;
    size_t n;
    if (!r.text(&c.function) || !r.count(sizeof(double), &n)) return false;
    c.coefficients.resize(n);
    for (double& v : c.coefficients)
        if (!r.real(&v)) return false;
    // The smallest global is an empty name (8 bytes of length) and its value (8 bytes).
    if (!r.count(sizeof(uint64_t) + sizeof(double), &n)) return false;
    c.globals.resize(n);
    for (auto& [name, value] : c.globals)
        if (!r.text(&name) || !r.real(&value)) return false;
    for (std::optional<double>* v : sideNumbers(c.hostSide))
        if (!r.optionalReal(v)) return false;
    uint64_t resolution, xray;
    if (!r.number(&resolution) || resolution > 2 || !r.number(&xray) || xray > 1) return false;
    if (resolution > 0) c.hostSide.resolution = static_cast<fit::Resolution>(resolution - 1);
    c.xray = xray == 1;
    if (!r.count(sizeof(uint64_t), &n)) return false;
    c.warnings.resize(n);
    for (std::string& warning : c.warnings)
        if (!r.text(&warning)) return false;
    if (!r.text(&c.text) || !r.atEnd()) return false;
    *call = std::move(c);
    return true;
}

}  // namespace tessan::cli
