// The sample module's entries: sample files read for the program, and the sample
// command, with the sample language (yaml-cpp) and its expressions (muparser).
#include <exception>
#include <new>

#include "cli/commands/sample_command.h"
#include "cli/commands/sample_input.h"
#include "cli/modules/guarded_command.h"
#include "cli/modules/module_entries.h"
#include "cli/modules/sample_call_codec.h"

extern "C" {

__attribute__((visibility("default"))) const char* tessan_module_stamp() {
    return TESSAN_MODULE_STAMP;
}

// The SampleCall is filled and encoded on this side, so the program receives bytes and no object
// of this module. The call sink gets bytes when the sample was read, the error sink when it was
// refused.
__attribute__((visibility("default"))) int tessan_read_sample(
    const tessan::cli::SampleRequest* request, tessan::cli::TextSink call, tessan::cli::TextSink error) {
    using namespace tessan::cli;
    try {
        try {
            SampleCall read;
            std::string why;
            // When even the reason finds no memory at the receiver, the refusal is reported as
            // kSampleOutOfMemory.
            if (!readSampleCall(*request, &read, &why))
                return sendAll(error, why) ? kSampleRefused : kSampleOutOfMemory;
            return sendAll(call, encodeSampleCall(read)) ? kSampleRead : kSampleOutOfMemory;
        } catch (const std::bad_alloc&) {
            // No message is sent here: the outcome alone tells the program, and making text would
            // need more memory.
            return kSampleOutOfMemory;
        } catch (const std::exception& failure) {
            const std::string why = std::string("cannot read the sample ") + request->path + ": " + failure.what();
            return sendAll(error, why) ? kSampleRefused : kSampleOutOfMemory;
        }
    } catch (...) {
        // Even the message failed: memory ran out.
        return kSampleOutOfMemory;
    }
}

__attribute__((visibility("default"))) int tessan_sample_command(int argc, const char* const* argv,
    tessan::cli::TextSink out, tessan::cli::TextSink err) {
    // runGuarded makes the streams over both sinks and turns whatever the command throws into an
    // exit status.
    return tessan::cli::runGuarded(tessan::cli::runSampleCommand, argc, argv, out, err);
}
}
