// A module's command entry: the command behind a boundary that nothing is thrown
// across, its failures reported as the program reports a command's.
#ifndef TESSAN_CLI_MODULES_GUARDED_COMMAND_H
#define TESSAN_CLI_MODULES_GUARDED_COMMAND_H

#include <exception>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/exit_codes.h"

namespace tessan::cli {

template <class Command>
int runGuarded(Command command, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    try {
        try {
            return command(args, out, err);
        } catch (const std::bad_alloc&) {
            err << "tessan-host: out of memory\n";
            return kExitOutOfMemory;
        } catch (const std::exception& failure) {
            err << "tessan-host: " << failure.what() << '\n';
            return kExitUsage;
        }
    } catch (...) {
        // Even the message failed: memory ran out.
        return kExitOutOfMemory;
    }
}

}  // namespace tessan::cli

#endif
