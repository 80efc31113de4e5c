/*
 * Turns the names in requests into paths under one root and lists folders there. open must succeed
 * first, because resolve and list build on the resolved root it stores. resolve refuses some names
 * by their spelling before it touches the disk and others by where their links lead; list goes
 * through it unless the root itself is meant.
 */
#include "server/access/root_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tessan::server {

namespace fs = std::filesystem;

namespace {

// Whether `path` is `root` or below it, step by step (so /data2 is not inside /data).
bool inside(const fs::path& path, const fs::path& root) {
    // With root /data, the path /data/a.csv matches step for step and passes, /data2 differs at
    // the second step, and / runs out of steps first.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // the empty step of a trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace

bool RootFolder::open(const std::string& folder, std::string* error) {
    std::error_code failure;
    // Links are followed here because resolve compares link-free paths: a root kept as a link
    // would match nothing below it.
    const fs::path resolved = fs::canonical(folder.empty() ? "." : folder, failure);
    if (failure || !fs::is_directory(resolved)) {
        *error = "--root " + folder + ": not a folder" + (failure ? ": " + failure.message() : "");
        return false;
    }
    root_ = resolved.string();
    return true;
}

bool RootFolder::resolve(const std::string& relative, std::string* resolved, std::string* error) const {
    const fs::path asked(relative);
    if (relative.empty()) {
        *error = "no file named";
        return false;
    }
    if (asked.is_absolute()) {
        *error = relative + ": an absolute path; name files relative to the workbench's folder";
        return false;
    }
    for (const fs::path& step : asked) {
        if (step == "..") {
            *error = relative + ": '..' leads out of the workbench's folder";
            return false;
        }
    }
    std::error_code failure;
    // Only the existing part has its links followed; the rest is appended, so sub/new.csv resolves
    // when only sub exists.
    const fs::path full = fs::weakly_canonical(fs::path(root_) / asked, failure);
    if (failure) {
        *error = relative + ": " + failure.message();
        return false;
    }
    if (!inside(full, root_)) {
        *error = relative + ": a link out of the workbench's folder";
        return false;
    }
    *resolved = full.string();
    return true;
}

bool RootFolder::list(const std::string& relative, std::vector<Entry>* entries, std::string* error) const {
    std::string folder = root_;
    if (!relative.empty() && relative != "." && !resolve(relative, &folder, error)) return false;
    std::error_code failure;
    fs::directory_iterator it(folder, failure);
    if (failure) {
        *error = (relative.empty() ? "." : relative) + ": " + failure.message();
        return false;
    }
    // Cleared only once the folder has opened, so a failure before this leaves the caller's list
    // as it was.
    entries->clear();
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        Entry entry;
        entry.name = name;
        entry.folder = e.is_directory(failure);
        if (!entry.folder && e.is_regular_file(failure)) entry.bytes = static_cast<long long>(e.file_size(failure));
        entries->push_back(entry);
    }
    std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) {
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    return true;
}

}  // namespace tessan::server
