#include "cli/modules/sample_module.h"

#include <new>

#include "cli/modules/companion_module.h"
#include "cli/modules/module_entries.h"

namespace tessan::cli {

SampleReading readSampleInModule(const SampleRequest& request, SampleCall* call,
                                 std::string* error) {
    auto read = reinterpret_cast<ReadSampleEntry>(
        companionEntry(TESSAN_SAMPLE_MODULE_FILE_NAME, "sample module", kReadSampleEntry, error));
    if (read == nullptr) return SampleReading::ModuleMissing;
    const int outcome = read(&request, call, error);
    if (outcome == kSampleOutOfMemory) throw std::bad_alloc();
    return outcome == kSampleRead ? SampleReading::Read : SampleReading::Refused;
}

}  // namespace tessan::cli
