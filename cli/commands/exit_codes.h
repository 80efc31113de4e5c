// Exit statuses of tessan-host.
#ifndef TESSAN_CLI_COMMANDS_EXIT_CODES_H
#define TESSAN_CLI_COMMANDS_EXIT_CODES_H

namespace tessan::cli {

constexpr int kExitSuccess = 0;
// The plug-in's function returned a nonzero result code (out of memory, say).
constexpr int kExitFunctionFailed = 1;
// A result could not be written in full: a full disk, a closed pipe or standard output.
constexpr int kExitNotWritten = 1;
// Memory for the run's waves or tables could not be had: the input was fine, the machine
// could not carry it out.
constexpr int kExitOutOfMemory = 1;
// Bad usage, an unreadable input file, or a plug-in that cannot be loaded or used.
constexpr int kExitUsage = 2;
// A fit stopped before it converged (evaluation limit, Ctrl-C); its outputs are
// written and say so.
constexpr int kExitStoppedEarly = 3;

}  // namespace tessan::cli

#endif
