// A module's command entry: the command behind a boundary that nothing is thrown
// across, its output and messages handed to the program through its sinks, its
// failures reported as the program reports a command's.
#ifndef TESSAN_CLI_MODULES_GUARDED_COMMAND_H
#define TESSAN_CLI_MODULES_GUARDED_COMMAND_H

#include <exception>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/exit_codes.h"
#include "cli/modules/text_sink.h"

namespace tessan::cli {

template <class Command>
int runGuarded(Command command, int argc, const char* const* argv, TextSink outSink,
               TextSink errSink) {
    try {
        SinkStream out(outSink, false), err(errSink, true);
        int status;
        try {
            const std::vector<std::string> args(argv, argv + argc);
            status = command(args, out, err);
        } catch (const std::bad_alloc&) {
            err << "tessan-host: out of memory\n";
            status = kExitOutOfMemory;
        } catch (const std::exception& failure) {
            err << "tessan-host: " << failure.what() << '\n';
            status = kExitUsage;
        }
        out.flush();
        // The program could not keep what the command wrote.
        if (out.receiverOutOfMemory() || err.receiverOutOfMemory()) return kExitOutOfMemory;
        return status;
    } catch (...) {
        // Even the streams or the message failed: memory ran out.
        return kExitOutOfMemory;
    }
}

}  // namespace tessan::cli

#endif
