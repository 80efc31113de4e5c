// Standard output as a stream that remembers why a write failed (a full disk, a closed
// pipe or descriptor), so that the program can say so and exit 1 instead of losing the
// end of a table silently.
#ifndef TESSAN_CLI_OUTPUT_STANDARD_OUTPUT_H
#define TESSAN_CLI_OUTPUT_STANDARD_OUTPUT_H

#include <memory>
#include <streambuf>
#include <string>

namespace tessan::cli {

class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor);
    // The errno of the first failed write; 0 while every write succeeded.
    int failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    bool writeOut(const char* data, size_t count);

    int descriptor_;
    int failure_ = 0;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace tessan::cli

#endif
