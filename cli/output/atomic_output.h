// Output files that appear whole or not at all: each is written to a temporary file
// in its own directory and renamed over the target only when every file was written.
#ifndef TESSAN_CLI_OUTPUT_ATOMIC_OUTPUT_H
#define TESSAN_CLI_OUTPUT_ATOMIC_OUTPUT_H

#include <string>
#include <vector>

namespace tessan::cli {

struct OutputFile {
    std::string path;
    std::string contents;
};

// On failure no target is created or changed and no temporary file is left; *error
// reads "cannot write 'PATH': reason".
bool writeFilesAtomically(const std::vector<OutputFile>& files, std::string* error);

}  // namespace tessan::cli

#endif
