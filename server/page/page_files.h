// The page's own files (index.html, its script and style, the plotting library), found
// beside the program as the plug-in is: where an install puts them
// (bin/../share/tessan/web), else where the build tree copies them (cli/../web).
#ifndef TESSAN_SERVER_PAGE_PAGE_FILES_H
#define TESSAN_SERVER_PAGE_PAGE_FILES_H

#include <string>

namespace tessan::server {

// The folder holding index.html; empty with *error when there is none.
std::string defaultPageFolder(std::string* error);

// The page file for a request path ("/" is index.html), with its media type; false when
// the folder has no such file (a name that leaves the folder has none).
bool pageFile(const std::string& folder, const std::string& requestPath, std::string* contents,
              std::string* mediaType);

}  // namespace tessan::server

#endif
