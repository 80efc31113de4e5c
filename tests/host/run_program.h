// Runs a program with arguments and collects its exit status and both outputs.
#ifndef TESSAN_TESTS_HOST_RUN_PROGRAM_H
#define TESSAN_TESTS_HOST_RUN_PROGRAM_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/host/scratch_directory.h"

extern char** environ;

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
    long peakKilobytes = 0;  // the program's peak resident memory
};

// Standard output is collected, or with `stdoutTarget` goes to that file ("/dev/full"),
// or with kClosedStdout is not open at all.
inline const std::string kClosedStdout = "closed";

inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& stdoutTarget = "") {
    ScratchDirectory scratch;
    std::string outPath = stdoutTarget.empty() ? scratch.path() + "/out" : stdoutTarget;
    std::string errPath = scratch.path() + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutTarget == kClosedStdout) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    ProgramRun run;
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (stdoutTarget.empty()) run.out = scratch.read("out");
    run.err = scratch.read("err");
    return run;
}

#endif
