/*
 * Finds the folder of the workbench's page relative to the running program and reads single files
 * from it for the server. defaultPageFolder is asked once at the start of the serve command;
 * pageFile then maps a request path to a file in the folder it is given and adds the media type.
 */
#include "server/page/page_files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "server/access/root_folder.h"

namespace tessan::server {

namespace fs = std::filesystem;

namespace {

std::string programFolder() {
    std::vector<char> buffer(4096);
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return "";
    return fs::path(std::string(buffer.data(), static_cast<size_t>(length))).parent_path().string();
}

// The comparison is case-sensitive, and an unlisted extension is served as plain bytes.
std::string mediaTypeOf(const fs::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".html") return "text/html; charset=utf-8";
    // Not text/javascript, which the server library would compress at its slowest.
    if (extension == ".js") return "application/javascript; charset=utf-8";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".svg") return "image/svg+xml";
    if (extension == ".png") return "image/png";
    if (extension == ".json") return "application/json; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

std::string defaultPageFolder(std::string* error) {
    const std::string program = programFolder();
    // The installed place is tried before the build folder, and a folder counts only if it holds
    // index.html. A program in /x/build/bin gives /x/build/web.
    for (const char* relative : {TESSAN_INSTALLED_PAGE_DIR, "../web"}) {
        const fs::path folder = fs::path(program) / relative;
        if (fs::is_regular_file(folder / "index.html")) return folder.lexically_normal().string();
    }
    *error = "the workbench's page is not installed beside " + program +
             " (share/tessan/web, or web/ in the build folder)";
    return "";
}

bool pageFile(const std::string& folder, const std::string& requestPath, std::string* contents,
              std::string* mediaType) {
    RootFolder pages;
    std::string ignored, path;
    // Dropping the leading slash makes the path relative to the folder: "/js/app.js" becomes
    // "js/app.js". The request path must not be empty, or substr throws.
    const std::string relative = requestPath == "/" ? "index.html" : requestPath.substr(1);
    if (!pages.open(folder, &ignored) || !pages.resolve(relative, &path, &ignored) ||
        !fs::is_regular_file(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *mediaType = mediaTypeOf(path);
    return !in.bad();
}

}  // namespace tessan::server
