/*
 * Checks where a run's outputs would go and later writes them. Both steps resolve a path the same
 * way: links are followed to the file behind them, and the kind of file found decides whether it
 * is replaced by a rename, rewritten in place or opened directly. The checks compare files by
 * identity rather than by spelling. Writing finishes the temporary files first, then the targets
 * that must be opened themselves, and does the renames last; temporaries not renamed are removed
 * when the run ends.
 */
#include "cli/output/output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/output/standard_output.h"

namespace tessan::cli {

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;

// The trailing slash matters: a folder such as /devices does not match.
bool underSystemFolder(const std::string& path) {
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// A bare name lies in the current folder, and the slash is kept for a file directly under the
// root, where cutting it would leave an empty path.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// How a target is written.
enum class Way { Replace, InPlace, Direct };

struct Target {
    std::string path;  // the file written: the last link's target
    Way way = Way::Replace;
    bool exists = false;
    mode_t mode = 0;  // permission bits of the file replaced
};

std::string failure(const std::string& path, int error) {
    return "cannot write '" + path + "': " + std::strerror(error);
}

// Follows symbolic links to the file that is written and chooses how.
bool resolveTarget(const std::string& path, Target* target, std::string* error) {
    std::string current = path;
    // Stays true once a link on the way has led under /dev or /proc, even if the last file lies
    // elsewhere.
    bool systemPath = underSystemFolder(path);
    for (int hop = 0;; ++hop) {
        struct stat info;
        // lstat looks at the link itself, so each link is seen and followed here one at a time.
        if (lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                *error = failure(path, errno);
                return false;
            }
            // Nothing is there yet, or a link points to a missing file; the file will then be made
            // where the link points. A missing folder also ends here and is not an error at this
            // point.
            target->path = current;
            target->way = systemPath ? Way::Direct : Way::Replace;
            return true;
        }
        if (S_ISLNK(info.st_mode)) {
            // hop counts the links already followed, so 40 are followed and a 41st is refused.
            // This also ends a loop of links.
            if (hop == kMaxLinks) {
                *error = failure(path, ELOOP);
                return false;
            }
            // Links under /proc may report a size of 0, so PATH_MAX stands in for it.
            std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
            ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
            if (length < 0) {
                *error = failure(path, errno);
                return false;
            }
            // readlink writes no terminating null, so the returned length bounds the text.
            std::string link(buffer.data(), static_cast<size_t>(length));
            // A relative link counts from the folder of the link, not from the current one:
            // out/latest pointing to run1.csv gives out/run1.csv.
            current = link[0] == '/' ? link : directoryOf(current) + "/" + link;
            systemPath = systemPath || underSystemFolder(current);
            continue;
        }
        target->path = current;
        target->exists = true;
        target->mode = info.st_mode & 07777;
        if (S_ISDIR(info.st_mode)) {
            *error = failure(path, EISDIR);
            return false;
        }
        if (systemPath || !S_ISREG(info.st_mode)) {
            target->way = Way::Direct;
        } else {
            // A file with more than one hard link is rewritten in place, because a rename would
            // give this name a new file and leave the other names with the old text.
            target->way = info.st_nlink > 1 ? Way::InPlace : Way::Replace;
        }
        return true;
    }
}

std::string temporaryPattern(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return directory + "." + name + ".XXXXXX";
}

// mkstemp creates files readable by the owner only; new targets get the usual mode.
mode_t defaultFileMode() {
    // umask returns the old mask only while setting a new one, so it is set to 0 and put back at
    // once.
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Writes the file's text and closes; a failed close is a failed write (NFS, full disks
// report there). The descriptor is closed whatever happens, also when making the text
// throws (memory ran out), which then goes on to the caller.
bool writeAndClose(int descriptor, const OutputFile* file, int* writeError) {
    bool written = true;
    try {
        DescriptorBuffer buffer(descriptor);
        std::ostream stream(&buffer);
        // A file with a write function produces its text straight into the stream; otherwise its
        // ready contents are sent.
        if (file != nullptr && file->write) {
            file->write(stream);
        } else if (file != nullptr) {
            stream.write(file->contents.data(), static_cast<std::streamsize>(file->contents.size()));
        }
        // Text may still wait in the buffer, so the flush has to come before its failure is asked
        // for.
        stream.flush();
        *writeError = buffer.failure();
        written = *writeError == 0;
    } catch (...) {
        close(descriptor);
        throw;
    }
    // Closing comes after the buffer is gone, and its error is reported only if the writing itself
    // succeeded.
    if (close(descriptor) != 0 && written) {
        written = false;
        *writeError = errno;
    }
    return written;
}

// One temporary file beside the target; empty on failure with *error set. Removed again
// when writing throws.
std::string writeTemporary(const Target& target, const OutputFile& file, std::string* error) {
    // Built from the resolved path, so the temporary lies in the real file's folder and the rename
    // replaces that file, not a link to it.
    std::string pattern = temporaryPattern(target.path);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        *error = failure(file.path, errno);
        return "";
    }
    // The rename puts the temporary's own permissions in the target's place, so those of an
    // existing file are copied first: a file with mode 0640 stays 0640.
    mode_t mode = target.exists ? target.mode : defaultFileMode();
    int writeError = 0;
    bool written = fchmod(descriptor, mode) == 0;
    if (!written) writeError = errno;
    try {
        written = writeAndClose(descriptor, written ? &file : nullptr, &writeError) && written;
    } catch (...) {
        unlink(name.data());
        throw;
    }
    if (!written) {
        unlink(name.data());
        *error = failure(file.path, writeError);
        return "";
    }
    return name.data();
}

bool writeThrough(const Target& target, const OutputFile& file, std::string* error) {
    // A file rewritten in place is emptied on opening, so that a shorter new text leaves no old
    // tail. An existing Direct target is opened without truncation.
    int flags = O_WRONLY | O_CLOEXEC | (target.way == Way::InPlace ? O_TRUNC : 0);
    // Devices and FIFOs exist; a path under /dev or /proc that does not is created.
    if (!target.exists) flags |= O_CREAT | O_TRUNC;
    // A Direct target is opened by its original path because a link under /proc may read as text
    // that is no real path. With standard output going to a pipe, /dev/stdout resolves to
    // something like /proc/self/fd/pipe:[123], which cannot be opened, while /dev/stdout can.
    int descriptor = open(target.way == Way::Direct ? file.path.c_str() : target.path.c_str(),
                          flags, 0666);
    if (descriptor < 0) {
        *error = failure(file.path, errno);
        return false;
    }
    int writeError = 0;
    if (!writeAndClose(descriptor, &file, &writeError)) {
        *error = failure(file.path, writeError);
        return false;
    }
    return true;
}

// The temporary files of one run: those not renamed onto their targets are removed,
// on a failure and when an exception leaves the run.
class Temporaries {
public:
    // One empty slot per file, so index i means the same file in every list of the run. An empty
    // name means there is nothing to remove.
    explicit Temporaries(size_t count) : names_(count) {}
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;
    ~Temporaries() {
        for (const std::string& name : names_)
            if (!name.empty()) unlink(name.c_str());
    }
    std::string& operator[](size_t i) { return names_[i]; }

private:
    std::vector<std::string> names_;
};

// What makes two paths one file: device and inode, or while the file does not exist
// its name in a resolved folder.
struct Identity {
    bool known = false;
    bool stream = false;  // a character device
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    // An unknown identity equals nothing, not even itself. When either side has a name the names
    // decide, so an existing file, whose name is empty, does not match one still to be created.
    bool operator==(const Identity& other) const {
        if (!known || !other.known) return false;
        if (!name.empty() || !other.name.empty()) return name == other.name;
        return device == other.device && inode == other.inode;
    }
};

Identity identityOf(const std::string& path) {
    Identity identity;
    struct stat info;
    // stat follows links, so a symbolic link, a hard link and the plain path to one file all give
    // the same device and inode.
    if (stat(path.c_str(), &info) == 0) {
        identity.known = true;
        identity.stream = S_ISCHR(info.st_mode);
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        return identity;
    }
    Target target;
    std::string ignored;
    // A path that cannot be resolved stays unknown and so matches no other; its error text is
    // dropped here.
    if (!resolveTarget(path, &target, &ignored)) return identity;
    // The folder is made absolute and free of links, so different spellings of a new file agree:
    // in /work, both new.csv and ./new.csv become /work/new.csv. If the folder does not exist, the
    // identity stays unknown.
    char* folder = realpath(directoryOf(target.path).c_str(), nullptr);
    if (folder == nullptr) return identity;
    size_t slash = target.path.rfind('/');
    identity.known = true;
    identity.name = std::string(folder) + "/" +
                    (slash == std::string::npos ? target.path : target.path.substr(slash + 1));
    // realpath allocated the text because it was given a null buffer, so it is freed here.
    free(folder);
    return identity;
}

std::string shown(const NamedPath& named) { return named.option + " " + named.path; }

}  // namespace

void RunFiles::input(const std::string& option, const std::string& path) {
    // An empty path is dropped, so an option without a file takes part in no check.
    if (!path.empty()) inputs.push_back({option, path});
}

void RunFiles::output(const std::string& option, const std::string& path) {
    if (!path.empty()) outputs.push_back({option, path});
}

bool checkDistinctFiles(const RunFiles& files, std::string* error) {
    std::vector<Identity> inputs, outputs;
    // Inputs are not compared with one another: reading one file twice does no harm.
    for (const NamedPath& input : files.inputs) inputs.push_back(identityOf(input.path));
    for (size_t o = 0; o < files.outputs.size(); ++o) {
        Identity output = identityOf(files.outputs[o].path);
        // A character device such as /dev/null or a terminal may receive several outputs, so it is
        // left out of the comparisons.
        if (output.stream) continue;
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (output == inputs[i]) {
                *error = shown(files.outputs[o]) + " is the same file as " + shown(files.inputs[i]);
                return false;
            }
        }
        for (size_t earlier = 0; earlier < outputs.size(); ++earlier) {
            if (output == outputs[earlier]) {
                *error = shown(files.outputs[o]) + " is the same file as " +
                         shown(files.outputs[earlier]);
                return false;
            }
        }
        outputs.push_back(output);
    }
    return true;
}

// Tests each output by the way it would be written, without creating or changing a file. Direct
// targets are passed over once they resolve; their errors show when they are opened.
bool checkOutputPlaces(const RunFiles& files, std::string* error) {
    for (const NamedPath& output : files.outputs) {
        Target target;
        std::string why;
        if (!resolveTarget(output.path, &target, &why)) {
            *error = output.option + ": " + why;
            return false;
        }
        if (target.way == Way::Direct) continue;
        if (target.way == Way::InPlace) {
            // Rewritten in place: the file itself must take writes.
            if (access(target.path.c_str(), W_OK) != 0) {
                *error = output.option + ": " + failure(output.path, errno);
                return false;
            }
            continue;
        }
        // Replaced through a temporary file in its folder.
        const std::string folder = directoryOf(target.path);
        struct stat info;
        if (stat(folder.c_str(), &info) != 0) {
            // why stays empty as long as the folder is usable, and that is what the test after
            // this chain relies on.
            why = errno == ENOENT ? "does not exist" : std::string("cannot be examined: ") + std::strerror(errno);
        } else if (!S_ISDIR(info.st_mode)) {
            // Making and renaming a file needs both write and search permission on the folder, but
            // no write permission on the file being replaced.
            why = "is not a folder";
        } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
            why = "is not writable";
        }
        if (!why.empty()) {
            *error = shown(output) + ": the folder '" + folder + "' " + why;
            return false;
        }
    }
    return true;
}

bool checkRunFiles(const RunFiles& files, std::string* error) {
    // Places come first, so a missing folder is reported by the first check; the second would
    // leave such a path unknown and match it with nothing.
    return checkOutputPlaces(files, error) && checkDistinctFiles(files, error);
}

bool writeOutputFiles(const std::vector<OutputFile>& files, std::string* error) {
    std::vector<Target> targets(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // All paths are resolved before anything is written, so a bad one ends the run with no
        // file touched.
        if (!resolveTarget(files[i].path, &targets[i], error)) return false;
    }
    // Declared before the first temporary is made, so its destructor removes them on each return
    // below and when a file's write function throws.
    Temporaries temporaries(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (targets[i].way != Way::Replace) continue;
        temporaries[i] = writeTemporary(targets[i], files[i], error);
        if (temporaries[i].empty()) return false;
    }
    // These writes change their targets at once and cannot be taken back, so they wait until every
    // temporary file is complete. If one fails, the targets to be replaced still hold their old
    // text.
    for (size_t i = 0; i < files.size(); ++i) {
        if (targets[i].way != Way::Replace && !writeThrough(targets[i], files[i], error))
            return false;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        // Targets written in place or directly have no temporary file and are already done.
        if (temporaries[i].empty()) continue;
        // Both names lie in one folder, so the rename swaps the finished file in as one step: a
        // reader finds the old text or the new, not a part.
        if (std::rename(temporaries[i].c_str(), targets[i].path.c_str()) != 0) {
            *error = failure(files[i].path, errno);
            return false;
        }
        // The file now bears its target's name; clearing the slot keeps the destructor from
        // unlinking the temporary name.
        temporaries[i].clear();
    }
    return true;
}

}  // namespace tessan::cli
