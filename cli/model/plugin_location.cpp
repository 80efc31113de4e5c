#include "cli/model/plugin_location.h"

#include <unistd.h>

#include <vector>

namespace tessan::cli {

namespace {

// The module's file name as the build names it, and the installed module's directory
// relative to the installed program's (bin/ -> ../lib/tessan), both set by the build.
#ifndef TESSAN_MODULE_FILE_NAME
#error "TESSAN_MODULE_FILE_NAME must name the plug-in module's file"
#endif
#ifndef TESSAN_INSTALLED_PLUGIN_DIR
#error "TESSAN_INSTALLED_PLUGIN_DIR must give the installed module's directory from the program's"
#endif

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string programPath() {
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) == buffer.size()) return "";
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string defaultPluginPath(std::string* error) {
    std::string program = programPath();
    if (program.empty()) {
        *error = "cannot find the program's own directory; give --plugin PATH";
        return "";
    }
    std::string directory = directoryOf(program);
    const std::string candidates[] = {
        directory + "/" + TESSAN_INSTALLED_PLUGIN_DIR + "/" + TESSAN_MODULE_FILE_NAME,
        directory + "/" + TESSAN_MODULE_FILE_NAME,
        directoryOf(directory) + "/" + TESSAN_MODULE_FILE_NAME};
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    *error = "no plug-in found at '" + candidates[0] + "', '" + candidates[1] + "' or '" +
             candidates[2] + "'; give --plugin PATH";
    return "";
}

std::unique_ptr<standin::Plugin> loadPlugin(standin::Host& host, const std::string& requestedPath,
                                            std::string* error) {
    std::string path = requestedPath.empty() ? defaultPluginPath(error) : requestedPath;
    if (path.empty()) return nullptr;
    // The loader would search its library path for a bare name; a user means the file here.
    if (path.find('/') == std::string::npos) path = "./" + path;
    return standin::Plugin::load(host, path, error);
}

}  // namespace tessan::cli
