// The commands that live in modules of their own (fit with Ceres, sample with the sample
// language, serve with the HTTP server and every library below it), so that the other
// commands load none of them.
#ifndef TESSAN_CLI_MODULES_COMMAND_MODULE_H
#define TESSAN_CLI_MODULES_COMMAND_MODULE_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

// runFitCommand (cli/commands/fit_command.h) in the fitting module, loaded here; exit
// status 1 with the reason when the module cannot be loaded.
int runFitCommandInModule(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);

// runSampleCommand (cli/commands/sample_command.h) in the sample module, likewise.
int runSampleCommandInModule(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err);

// runServeCommand (server/command/serve_command.h) in the workbench module, likewise.
int runServeCommandInModule(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err);

}  // namespace tessan::cli

#endif
