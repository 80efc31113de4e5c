/*
 * Writes a set of files in three passes: each text goes to a temporary file beside its target, the
 * targets are checked for directories, and then the temporaries are renamed into place. The list
 * of temporaries runs parallel to the list of files, and a name is cleared once its file has been
 * renamed. Whatever names remain at the end are unlinked, so success and failure share one
 * cleanup.
 */
#include "cli/output/atomic_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessan::cli {

namespace {

// The temporary stays in the target's folder because rename cannot cross file systems. For
// out/a.csv the pattern is out/.a.csv.XXXXXX, whose last six characters mkstemp replaces.
std::string temporaryPattern(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return directory + "." + name + ".XXXXXX";
}

// mkstemp creates files readable by the owner only; targets get the usual mode.
mode_t defaultFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    // With a umask of 022 this gives 0644.
    return static_cast<mode_t>(0666 & ~mask);
}

bool writeAll(int descriptor, const std::string& contents) {
    size_t done = 0;
    while (done < contents.size()) {
        // write may take less than it was given: if 4096 of 10000 bytes go out, the next round
        // starts at 4096 with 5904 left.
        ssize_t wrote = write(descriptor, contents.data() + done, contents.size() - done);
        // A signal arrived before anything was written, so the same piece is tried again.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Writes one temporary file; empty on failure with *error set.
std::string writeTemporary(const OutputFile& file, std::string* error) {
    std::string pattern = temporaryPattern(file.path);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        *error = "cannot write '" + file.path + "': " + std::strerror(errno);
        return "";
    }
    bool written =
        writeAll(descriptor, file.contents) && fchmod(descriptor, defaultFileMode()) == 0;
    // Saved now because close and unlink may overwrite errno.
    int writeError = errno;
    // A failed close counts as a failed write, but an earlier error keeps its place in the
    // message.
    if (close(descriptor) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        unlink(name.data());
        *error = "cannot write '" + file.path + "': " + std::strerror(writeError);
        return "";
    }
    return name.data();
}

}  // namespace

bool writeFilesAtomically(const std::vector<OutputFile>& files, std::string* error) {
    std::vector<std::string> temporaries;
    bool ok = true;
    for (const OutputFile& file : files) {
        std::string temporary = writeTemporary(file, error);
        if (temporary.empty()) {
            ok = false;
            break;
        }
        temporaries.push_back(temporary);
    }
    // All targets are examined before the first rename, so a directory among them stops the run
    // while the targets are still untouched.
    for (size_t i = 0; ok && i < temporaries.size(); ++i) {
        // A directory in the target's place cannot be replaced by a file.
        struct stat target;
        if (stat(files[i].path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            *error = "cannot write '" + files[i].path + "': Is a directory";
            ok = false;
        }
    }
    for (size_t i = 0; ok && i < temporaries.size(); ++i) {
        if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            *error = "cannot write '" + files[i].path + "': " + std::strerror(errno);
            ok = false;
        } else {
            // The temporary name no longer exists; clearing it keeps it out of the cleanup below.
            temporaries[i].clear();
        }
    }
    for (const std::string& temporary : temporaries) {
        if (!temporary.empty()) unlink(temporary.c_str());
    }
    return ok;
}

}  // namespace tessan::cli
