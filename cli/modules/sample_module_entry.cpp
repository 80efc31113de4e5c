// The sample module's entries: sample files read for the program, and the sample
// command, with the sample language (yaml-cpp) and its expressions (muparser).
#include <exception>
#include <new>

#include "cli/commands/sample_command.h"
#include "cli/commands/sample_input.h"
#include "cli/modules/guarded_command.h"
#include "cli/modules/module_entries.h"

extern "C" {

__attribute__((visibility("default"))) const char* tessan_module_stamp() {
    return TESSAN_MODULE_STAMP;
}

__attribute__((visibility("default"))) int tessan_read_sample(
    const tessan::cli::SampleRequest* request, tessan::cli::SampleCall* call, std::string* error) {
    using namespace tessan::cli;
    try {
        try {
            return readSampleCall(*request, call, error) ? kSampleRead : kSampleRefused;
        } catch (const std::bad_alloc&) {
            return kSampleOutOfMemory;
        } catch (const std::exception& failure) {
            *error = std::string("cannot read the sample ") + request->path + ": " + failure.what();
            return kSampleRefused;
        }
    } catch (...) {
        // Even the message failed: memory ran out.
        return kSampleOutOfMemory;
    }
}

__attribute__((visibility("default"))) int tessan_sample_command(
    const std::vector<std::string>* args, std::ostream* out, std::ostream* err) {
    return tessan::cli::runGuarded(tessan::cli::runSampleCommand, *args, *out, *err);
}
}
