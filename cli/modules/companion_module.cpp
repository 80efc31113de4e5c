/*
 * Finds, loads and checks the program's companion modules, and returns the address of a named
 * entry in them. A request first consults a table of open handles; only a file not yet loaded is
 * searched for, opened and compared with the program's build stamp. A lock covers the table, the
 * loading and the symbol lookup.
 */
#include "cli/modules/companion_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "cli/model/plugin_location.h"
#include "cli/modules/module_entries.h"

namespace tessan::cli {

namespace {

#ifndef TESSAN_INSTALLED_PLUGIN_DIR
#error "TESSAN_INSTALLED_PLUGIN_DIR must give the installed modules' directory from the program's"
#endif

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where an install puts the module, else beside the program; empty when neither exists.
std::string modulePath(const std::string& fileName, std::string* tried) {
    const std::string directory = directoryOf(programPath());
    const std::string candidates[] = {
        directory + "/" + TESSAN_INSTALLED_PLUGIN_DIR + "/" + fileName,
        directory + "/" + fileName};
    for (const std::string& candidate : candidates) {
        // Only readability is tested here, so a readable but broken first candidate is reported by
        // the loader and the second is not tried.
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    *tried = "'" + candidates[0] + "' or '" + candidates[1] + "'";
    return "";
}

void* loadModule(const std::string& fileName, const std::string& description,
                 std::string* error) {
    std::string tried;
    const std::string path = modulePath(fileName, &tried);
    const std::string failure = "cannot load tessan-host's " + description + " ";
    if (path.empty()) {
        *error = failure + "from " + tried + ": it is not there; reinstall tessan-host";
        return nullptr;
    }
    // Lazy binding puts off resolving functions until their first call, and local scope keeps one
    // module's symbols from satisfying references in libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message once read, so it is called once and the result kept.
        const char* reason = dlerror();
        *error = failure + "'" + path + "': " + (reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }
    auto stamp = reinterpret_cast<ModuleStampEntry>(dlsym(handle, kModuleStampEntry));
    // The null test must come first, since the stamp function is called right after it.
    if (stamp == nullptr || std::string(stamp()) != TESSAN_MODULE_STAMP) {
        *error = failure + "'" + path + "': it belongs to " +
                 (stamp == nullptr ? std::string("no build of tessan-host") : stamp()) +
                 ", not to " + TESSAN_MODULE_STAMP + "; reinstall tessan-host";
        // Closed only after the message is built, because the stamp's text lies in the module's
        // own memory.
        dlclose(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

void* companionEntry(const std::string& fileName, const std::string& description,
                     const char* entry, std::string* error) {
    static std::mutex mutex;
    static std::map<std::string, void*> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    // A new file name starts as a null handle. A failed load leaves it null, so the next request
    // tries again instead of remembering the failure.
    void*& handle = loaded[fileName];
    if (handle == nullptr) handle = loadModule(fileName, description, error);
    if (handle == nullptr) return nullptr;
    // A missing entry is an error for this call only; the module stays loaded for others.
    void* address = dlsym(handle, entry);
    if (address == nullptr)
        *error = "tessan-host's " + description + " lacks " + entry + "; reinstall tessan-host";
    return address;
}

}  // namespace tessan::cli
