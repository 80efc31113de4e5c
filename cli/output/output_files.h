// Every file tessan-host writes goes through here, so that no output destroys a file:
//
// - A regular file is replaced atomically: a temporary file in the same folder, then a
//   rename; it keeps the mode of the file it replaces. A regular file with other hard
//   links is rewritten in place instead, so that every link sees the new contents.
// - A symbolic link is followed: its target is handled by these rules, the link stays.
// - A device, a FIFO, a socket, and any path under /dev or /proc (such as /dev/stdout,
//   which leads to the shell's own target) are written to directly.
//
// With several outputs, every temporary file is written before any target changes, so
// that a failure leaves the regular files as they were.
//
// Before anything is read or written, a command registers the files it reads and
// writes; an output that is the same file as an input or another output, or one that
// could not be written where it is named, is refused, so that a long fit is not lost
// to a mistyped folder.
#ifndef TESSAN_CLI_OUTPUT_OUTPUT_FILES_H
#define TESSAN_CLI_OUTPUT_OUTPUT_FILES_H

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tessan::cli {

struct OutputFile {
    OutputFile(std::string path, std::string contents)
        : path(std::move(path)), contents(std::move(contents)) {}
    // A file whose text `write` streams, piece by piece, so that a table of millions of
    // rows is never held whole: a regular file still appears whole or not at all,
    // streamed into the temporary file that replaces it.
    OutputFile(std::string path, std::function<void(std::ostream&)> write)
        : path(std::move(path)), write(std::move(write)) {}

    std::string path;
    std::string contents;
    std::function<void(std::ostream&)> write;  // when set, in place of `contents`
};

// A path and the option that gave it, for messages.
struct NamedPath {
    std::string option;  // "--data", "-o"
    std::string path;
};

// The files of one run. Empty paths are not registered.
struct RunFiles {
    std::vector<NamedPath> inputs, outputs;
    void input(const std::string& option, const std::string& path);
    void output(const std::string& option, const std::string& path);
};

// False with "-o d.txt is the same file as --data d.txt" when an output is, by device
// and inode (or by its resolved name while it does not exist), the same file as an
// input or an earlier output. Terminals and other character devices are streams, not
// files whose contents could be lost, and are never refused.
bool checkDistinctFiles(const RunFiles& files, std::string* error);

// False with "--plot out/fit.svg: the folder 'out' does not exist" (or "... is not a
// folder", "... is not writable", "-o: cannot write 'PATH': Is a directory") when an
// output could not be written where it is named. Devices, FIFOs and paths under /dev
// and /proc are not examined: they are opened as they are.
bool checkOutputPlaces(const RunFiles& files, std::string* error);

// Every check of a run's files before any work: the outputs' places, then distinct files.
bool checkRunFiles(const RunFiles& files, std::string* error);

// Writes each file by the rules above. On failure *error reads "cannot write 'PATH':
// reason"; the temporary files are removed.
bool writeOutputFiles(const std::vector<OutputFile>& files, std::string* error);

}  // namespace tessan::cli

#endif
