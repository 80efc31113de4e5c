/*
 * Runs the fit command from its module, passing the arguments and both streams by address, so the
 * module works on the caller's own objects. A failed load is reported on err and never reaches the
 * call.
 */
#include "cli/modules/fit_module.h"

#include "cli/commands/exit_codes.h"
#include "cli/modules/companion_module.h"
#include "cli/modules/module_entries.h"

namespace tessan::cli {

int runFitCommandInModule(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    std::string error;
    auto run = reinterpret_cast<FitCommandEntry>(
        companionEntry(TESSAN_FIT_MODULE_FILE_NAME, "fitting module", kFitCommandEntry, &error));
    if (run == nullptr) {
        err << "tessan-host: " << error << '\n';
        return kExitFunctionFailed;
    }
    return run(&args, &out, &err);
}

}  // namespace tessan::cli
