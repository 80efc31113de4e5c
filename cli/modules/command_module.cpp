/*
 * Runs the fit, sample and serve commands from separately loaded modules. Each public function
 * only picks the module file, its description and its entry name; the shared helper loads the
 * module, converts the arguments to C strings and passes the output streams as sinks.
 */
#include "cli/modules/command_module.h"

#include "cli/commands/exit_codes.h"
#include "cli/modules/companion_module.h"
#include "cli/modules/module_entries.h"

namespace tessan::cli {

namespace {

int runInModule(const char* fileName, const char* what, const char* entry,
                const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    // The looked-up address carries no type, so CommandEntry must match the signature the module
    // exports.
    auto run = reinterpret_cast<CommandEntry>(companionEntry(fileName, what, entry, &error));
    if (run == nullptr) {
        err << "tessan-host: " << error << '\n';
        return kExitFunctionFailed;
    }
    // These pointers borrow from args, which outlives the call. No null pointer ends the array, so
    // the entry must go by the count.
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return run(static_cast<int>(argv.size()), argv.data(), sinkInto(out), sinkInto(err));
}

}  // namespace

int runFitCommandInModule(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    return runInModule(TESSAN_FIT_MODULE_FILE_NAME, "fitting module", kFitCommandEntry, args, out,
                       err);
}

int runSampleCommandInModule(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err) {
    return runInModule(TESSAN_SAMPLE_MODULE_FILE_NAME, "sample module", kSampleCommandEntry, args,
                       out, err);
}

int runServeCommandInModule(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err) {
    return runInModule(TESSAN_SERVE_MODULE_FILE_NAME, "workbench module", kServeCommandEntry, args,
                       out, err);
}

}  // namespace tessan::cli
