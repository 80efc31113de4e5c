/*
 * Has the sample module read a sample, then decodes the bytes it sent back into the caller's
 * SampleCall. A module that cannot be used and a sample that was refused come back as different
 * results, while exhausted memory is thrown.
 */
#include "cli/modules/sample_module.h"

#include <new>

#include "cli/modules/companion_module.h"
#include "cli/modules/module_entries.h"
#include "cli/modules/sample_call_codec.h"

namespace tessan::cli {

SampleReading readSampleInModule(const SampleRequest& request, SampleCall* call,
                                 std::string* error) {
    auto read = reinterpret_cast<ReadSampleEntry>(
        companionEntry(TESSAN_SAMPLE_MODULE_FILE_NAME, "sample module", kReadSampleEntry, error));
    if (read == nullptr) return SampleReading::ModuleMissing;
    std::string encoded;
    // The error sink appends, so the string must start empty.
    error->clear();
    const int outcome = read(&request, sinkInto(&encoded), sinkInto(error));
    // The module reports this as a number because no exception may cross the boundary; it becomes
    // an exception again here.
    if (outcome == kSampleOutOfMemory) throw std::bad_alloc();
    if (outcome != kSampleRead) return SampleReading::Refused;
    if (!decodeSampleCall(encoded, call)) {
        *error = "cannot load tessan-host's sample module: its answer does not read as this "
                 "build's; reinstall tessan-host";
        return SampleReading::ModuleMissing;
    }
    return SampleReading::Read;
}

}  // namespace tessan::cli
