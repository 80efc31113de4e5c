// The workbench module's entry: the serve command, with the HTTP server and every library
// its endpoints call.
#include "server/command/serve_command.h"
#include "cli/modules/guarded_command.h"
#include "cli/modules/module_entries.h"

extern "C" {

__attribute__((visibility("default"))) const char* tessan_module_stamp() {
    return TESSAN_MODULE_STAMP;
}

__attribute__((visibility("default"))) int tessan_serve_command(int argc, const char* const* argv,
    tessan::cli::TextSink out, tessan::cli::TextSink err) {
    return tessan::cli::runGuarded(tessan::cli::runServeCommand, argc, argv, out, err);
}
}
