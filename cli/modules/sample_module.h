// Reading a sample file through the sample module, which holds the sample language
// (yaml-cpp) and its expressions (muparser), so that only a command given a sample loads
// them. What crosses is plain data (cli/commands/sample_call.h).
#ifndef TESSAN_CLI_MODULES_SAMPLE_MODULE_H
#define TESSAN_CLI_MODULES_SAMPLE_MODULE_H

#include <string>

#include "cli/commands/sample_call.h"

namespace tessan::cli {

enum class SampleReading { Read, Refused, ModuleMissing };

// Reads and compiles request.path in the sample module, loaded on the first call.
// Refused with the file's message; ModuleMissing with "cannot load tessan-host's sample
// module ...". Throws std::bad_alloc when memory ran out, as reading in the program would.
SampleReading readSampleInModule(const SampleRequest& request, SampleCall* call,
                                 std::string* error);

}  // namespace tessan::cli

#endif
