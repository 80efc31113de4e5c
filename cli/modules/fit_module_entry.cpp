// The fitting module's entry: the fit command, with the fitting library and Ceres.
#include "cli/commands/fit_command.h"
#include "cli/modules/guarded_command.h"
#include "cli/modules/module_entries.h"

extern "C" {

__attribute__((visibility("default"))) const char* tessan_module_stamp() {
    return TESSAN_MODULE_STAMP;
}

__attribute__((visibility("default"))) int tessan_fit_command(int argc, const char* const* argv,
    tessan::cli::TextSink out, tessan::cli::TextSink err) {
    return tessan::cli::runGuarded(tessan::cli::runFitCommand, argc, argv, out, err);
}
}
