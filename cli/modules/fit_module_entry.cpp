// The fitting module's entry: the fit command behind a boundary that nothing is thrown
// across, its failures reported as the program reports a command's.
#include <exception>
#include <new>

#include "cli/commands/exit_codes.h"
#include "cli/commands/fit_command.h"
#include "cli/modules/module_entries.h"

extern "C" {

__attribute__((visibility("default"))) const char* tessan_module_stamp() {
    return TESSAN_MODULE_STAMP;
}

__attribute__((visibility("default"))) int tessan_fit_command(const std::vector<std::string>* args,
                                                              std::ostream* out, std::ostream* err) {
    using namespace tessan::cli;
    try {
        try {
            return runFitCommand(*args, *out, *err);
        } catch (const std::bad_alloc&) {
            *err << "tessan-host: out of memory\n";
            return kExitOutOfMemory;
        } catch (const std::exception& failure) {
            *err << "tessan-host: " << failure.what() << '\n';
            return kExitUsage;
        }
    } catch (...) {
        // Even the message failed: memory ran out.
        return kExitOutOfMemory;
    }
}
}
